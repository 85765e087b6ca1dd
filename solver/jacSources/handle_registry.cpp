// The registry of live host handles: a hash map from handle to kind and object.
#include "handle_registry.h"

#include <unordered_map>

namespace quav_bridge {
namespace {

struct LiveObject {
  HandleKind kind;
  void* object;
};

// A host holds 10^0-10^3 objects at a time (a Jacobian, a source vector and a solver state per
// problem); every bridge call looks its handles up once.
struct Registry {
  std::unordered_map<int64_t, LiveObject> live;
  int64_t lastHandle = 0;
};

// Built on first use; every host call holds the library's lock (host_call.h), so one thread at a
// time reaches it.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

const char* handleKindName(HandleKind kind) {
  switch (kind) {
    case HandleKind::Matrix:
      return "matrix";
    case HandleKind::Vector:
      return "vector";
    case HandleKind::SolverState:
      return "solver state";
  }
  return "object";
}

int64_t registerHandle(HandleKind kind, void* object) {
  Registry& r = registry();
  int64_t handle = r.lastHandle + 1;
  r.live.emplace(handle, LiveObject{kind, object});
  r.lastHandle = handle;  // only once the entry is in: a failed insert spends no number
  return handle;
}

void* findHandle(int64_t handle, HandleKind kind) {
  const Registry& r = registry();
  auto found = r.live.find(handle);
  if (found == r.live.end() || found->second.kind != kind) return nullptr;
  return found->second.object;
}

void* unregisterHandle(int64_t handle, HandleKind kind) {
  Registry& r = registry();
  auto found = r.live.find(handle);
  if (found == r.live.end() || found->second.kind != kind) return nullptr;
  void* object = found->second.object;
  r.live.erase(found);
  return object;
}

std::size_t liveHandleCount() { return registry().live.size(); }

}  // namespace quav_bridge
