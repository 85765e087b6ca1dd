// The registry of the objects the host holds by handle: matrices, vectors and dynamic solver states.
// Every bridge entry point resolves its handles here first, so an unknown, released or wrong-kind
// handle is refused instead of being taken for an address.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quav_bridge {

// What a handle stands for. A handle of one kind is refused where another is expected.
enum class HandleKind { Matrix, Vector, SolverState };

// "matrix", "vector", "solver state": the word the bridges' messages use.
const char* handleKindName(HandleKind kind);

// Registers a live object and returns its handle: positive, and never handed out again in this
// process, so a released handle stays invalid even when a later object takes the same address.
// The registry does not own the object; whoever registered it releases it after unregistering.
// Throws std::bad_alloc when the registry cannot grow.
int64_t registerHandle(HandleKind kind, void* object);

// The object behind a live handle of that kind; nullptr for 0, for a handle never given out or
// already released, and for a handle of another kind.
void* findHandle(int64_t handle, HandleKind kind);

// Forgets a live handle of that kind and returns its object; nullptr, forgetting nothing, where
// findHandle would return nullptr.
void* unregisterHandle(int64_t handle, HandleKind kind);

// Number of live handles of all kinds.
std::size_t liveHandleCount();

}  // namespace quav_bridge
