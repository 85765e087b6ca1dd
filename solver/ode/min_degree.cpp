// Minimum-degree ordering on the quotient graph of M + Mᵀ: eliminated vertices become elements
// whose lists hold their reachable sets, so the graph never needs more nodes than its adjacency
// lists took at the start.
#include <climits>
#include <cstdint>
#include <vector>

#include "ordering.h"

namespace quav::ode {
namespace {

constexpr int kElement = -1;  // mark of an eliminated vertex that stands for its reachable set
constexpr int kGone = -2;     // mark of an absorbed element or a vertex eliminated with an element

void remove_from_degree_list(int u, IntView head, IntView last, IntView next) {
  const int before = last(u), after = next(u);
  if (before > 0)
    next.set(before, after);
  else
    head.set(-before, after);
  if (after > 0) last.set(after, before);
}

void push_on_degree_list(int u, int degree, IntView head, IntView last, IntView next) {
  const int first = head(degree);
  next.set(u, first);
  if (first > 0) last.set(first, u);
  last.set(u, -degree);
  head.set(degree, u);
}

// Vertices adjacent to every other vertex: a compartment that every other one loses to makes such a
// row. Each elimination takes them into the new element, and the plain steps then walk their whole
// list twice, to filter it and to count the degree, so that ordering costs n² with one of them.
// The degree of such a vertex is always the number of uneliminated vertices, and the filter takes
// from its list only the members of the new element and the elements absorbed with it; kept here
// with an index of where each vertex and element sits in the list, both cost what the element
// costs. The lists, degrees and choices stay exactly those of the plain steps.
class FullVertices {
 public:
  static constexpr int kMost = 4;  // more of them, and the plain steps are used

  // After mdi: the vertices of degree n, with the positions in their lists of the `nodes` nodes.
  FullVertices(int n, int nodes, IntView v, IntView l, IntView head, IntView next) : v_(v), l_(l) {
    for (int u = n >= 2 ? head(n) : 0; u > 0; u = next(u)) {
      if (full_.size() == kMost) {
        full_.clear();
        break;
      }
      full_.push_back(u);
    }
    if (full_.empty()) return;
    slot_.assign(static_cast<std::size_t>(n) + 1, -1);
    where_.assign(full_.size() * (static_cast<std::size_t>(n) + 1), 0);
    prev_.assign(static_cast<std::size_t>(nodes) + 1, 0);
    for (std::size_t k = 0; k < full_.size(); ++k) {
      const int s = full_[k];
      slot_[s] = static_cast<int>(k);
      for (int node = l(s), before = s; node != 0; before = node, node = l(node)) {
        prev_[node] = before;
        where(static_cast<int>(k), v(node)) = node;
      }
    }
  }

  bool any() const { return !full_.empty(); }
  // A full vertex not yet eliminated.
  bool active(int u) const { return !full_.empty() && slot_[u] >= 0; }
  void eliminated(int u) {
    if (active(u)) slot_[u] = -1;
  }
  std::vector<int>& absorbed() { return absorbed_; }

  // The filter of mdp for full vertex s: the members of element vk (marked tag) and the elements
  // it absorbed leave s's list; vk, unless its own node is there, goes to the head on one of their
  // nodes (which one changes no list).
  void filter(int s, int vk, int tag) {
    const int k = slot_[s];
    int spare = 0;
    auto drop = [&](int x) {
      const int node = where(k, x);
      if (node == 0) return;
      where(k, x) = 0;
      const int before = prev_[node], after = l_(node);
      l_.set(before, after);
      if (after != 0) prev_[after] = before;
      spare = node;
    };
    for (int node = l_(vk); node != 0; node = l_(node)) {
      const int x = v_(node);
      if (x != s && v_(x) == tag) drop(x);
    }
    for (int x : absorbed_) drop(x);
    if (where(k, vk) != 0 || spare == 0) return;
    const int first = l_(s);
    v_.set(spare, vk);
    l_.set(spare, first);
    if (first != 0) prev_[first] = spare;
    l_.set(s, spare);
    prev_[spare] = s;
    where(k, vk) = spare;
  }

 private:
  int& where(int k, int x) { return where_[static_cast<std::size_t>(k) * (slot_.size()) + static_cast<std::size_t>(x)]; }

  IntView v_, l_;
  std::vector<int> full_;
  std::vector<int> slot_;          // per vertex: its index among the full vertices, or -1
  std::vector<int> where_;         // per full vertex and vertex or element: its node in the list, or 0
  std::vector<int> prev_;          // per node of a full vertex's list: the node before it (or the vertex)
  std::vector<int> absorbed_;      // the elements absorbed by the last elimination
};

// The steps of md, with the full vertices (null for none).

int build_lists(int n, IntView ia, IntView ja, int max, IntView v, IntView l, IntView head, IntView last,
                IntView next, int& flag) {
  for (int i = 1; i <= n; ++i) {
    v.set(i, 0);
    l.set(i, 0);
    head.set(i, 0);
  }
  std::int64_t free_node = n + 1;
  for (int k = 1; k <= n; ++k) {
    // Mark k itself and the neighbours that earlier rows gave it, so each edge is entered once.
    for (int node = l(k); node != 0; node = l(node)) v.set(v(node), k);
    v.set(k, k);
    for (int jp = ia(k); jp < ia(k + 1); ++jp) {
      const int j = ja(jp);
      if (v(j) == k) continue;
      v.set(j, k);
      if (free_node + 1 > max) {
        flag = 9 * n + k;
        return 0;
      }
      const int a = static_cast<int>(free_node++), b = static_cast<int>(free_node++);
      v.set(a, j);
      l.set(a, l(k));
      l.set(k, a);
      v.set(b, k);
      l.set(b, l(j));
      l.set(j, b);
    }
  }
  for (int k = 1; k <= n; ++k) {
    int degree = 1;
    for (int node = l(k); node != 0; node = l(node)) ++degree;
    push_on_degree_list(k, degree, head, last, next);
  }
  for (int k = 1; k <= n; ++k) v.set(k, 0);
  flag = 0;
  return static_cast<int>(free_node - 1);
}

void merge(int vk, int tag, IntView v, IntView l, FullVertices* full) {
  if (full != nullptr) full->absorbed().clear();
  v.set(vk, kElement);
  int tail = vk;
  auto keep = [&](int node, int vertex) {
    if (v(vertex) < 0 || v(vertex) == tag) return;
    v.set(vertex, tag);
    l.set(tail, node);
    tail = node;
  };
  int node = l(vk);
  l.set(vk, 0);
  while (node != 0) {
    const int after = l(node), x = v(node);
    if (v(x) >= 0) {
      keep(node, x);
    } else if (v(x) == kElement && x != vk) {
      // Element x is absorbed: its members join vk's list on x's own nodes.
      if (full != nullptr) full->absorbed().push_back(x);
      int member_node = l(x);
      l.set(x, 0);
      v.set(x, kGone);
      while (member_node != 0) {
        const int following = l(member_node);
        keep(member_node, v(member_node));
        member_node = following;
      }
    }
    node = after;
  }
  l.set(tail, 0);
}

void purge(int& num, int vk, int tag, IntView v, IntView l, IntView head, IntView last, IntView next,
           FullVertices* full) {
  for (int node = l(vk); node != 0; node = l(node)) {
    const int u = v(node);
    if (v(u) != tag) continue;
    remove_from_degree_list(u, head, last, next);
    if (full != nullptr && full->active(u)) {
      full->filter(u, vk, tag);
      continue;
    }
    // Keep other elements and vertices outside element vk; every member reaches vk through an
    // entry dropped here (vk itself, or an element vk absorbed), whose node then holds vk.
    int prev = u, spare = 0;
    bool has_vk = false;
    for (int p = l(u), after; p != 0; p = after) {
      after = l(p);
      const int x = v(p);
      if (x == vk || v(x) == kElement || (v(x) >= 0 && v(x) != tag)) {
        has_vk = has_vk || x == vk;
        l.set(prev, p);
        prev = p;
      } else if (spare == 0) {
        spare = p;
      }
    }
    l.set(prev, 0);
    if (!has_vk && spare != 0) {
      v.set(spare, vk);
      l.set(spare, l(u));
      l.set(u, spare);
    }
  }
  // A member whose list is element vk alone has the same reachable set as vk: it is eliminated next.
  for (int node = l(vk); node != 0; node = l(node)) {
    const int u = v(node);
    if (v(u) != tag) continue;
    const int first = l(u);
    if (first != 0 && v(first) == vk && l(first) == 0) {
      next.set(u, -(++num));
      v.set(u, kGone);
      if (full != nullptr) full->eliminated(u);
    }
  }
}

// remaining: the vertices not yet eliminated, the degree of a full vertex.
void update(int vk, int& tag, int& dmin, IntView v, IntView l, IntView head, IntView last, IntView next,
            FullVertices* full, int remaining) {
  for (int node = l(vk); node != 0; node = l(node)) {
    const int u = v(node);
    if (v(u) < 0) continue;
    v.set(u, ++tag);
    int degree = 1;
    if (full != nullptr && full->active(u)) {
      degree = remaining;
    } else {
      auto count = [&](int vertex) {
        if (v(vertex) >= 0 && v(vertex) != tag) {
          v.set(vertex, tag);
          ++degree;
        }
      };
      for (int p = l(u); p != 0; p = l(p)) {
        const int x = v(p);
        if (v(x) == kElement) {
          for (int q = l(x); q != 0; q = l(q)) count(v(q));
        } else {
          count(x);
        }
      }
    }
    push_on_degree_list(u, degree, head, last, next);
    if (degree < dmin) dmin = degree;
  }
}

}  // namespace

void mdi(int n, IntView ia, IntView ja, int max, IntView v, IntView l, IntView head, IntView last,
         IntView next, int& flag) {
  build_lists(n, ia, ja, max, v, l, head, last, next, flag);
}

void mdm(int vk, int tag, IntView v, IntView l) { merge(vk, tag, v, l, nullptr); }

void mdp(int& num, int vk, int tag, IntView v, IntView l, IntView head, IntView last, IntView next) {
  purge(num, vk, tag, v, l, head, last, next, nullptr);
}

void mdu(int vk, int& tag, int& dmin, IntView v, IntView l, IntView head, IntView last, IntView next) {
  update(vk, tag, dmin, v, l, head, last, next, nullptr, 0);
}

void md(int n, IntView ia, IntView ja, int max, IntView v, IntView l, IntView head, IntView last,
        IntView next, int& flag) {
  minimum_degree(n, ia, ja, max, v, l, head, last, next, flag, true);
}

void minimum_degree(int n, IntView ia, IntView ja, int max, IntView v, IntView l, IntView head, IntView last,
                    IntView next, int& flag, bool index_full_vertices) {
  const int nodes = build_lists(n, ia, ja, max, v, l, head, last, next, flag);
  if (flag != 0) return;
  FullVertices indexed(index_full_vertices ? n : 0, nodes, v, l, head, next);
  FullVertices* full = indexed.any() ? &indexed : nullptr;
  int num = 0, dmin = 1, tag = 0;
  while (num < n) {
    while (head(dmin) == 0) ++dmin;
    const int vk = head(dmin);
    remove_from_degree_list(vk, head, last, next);
    next.set(vk, -(++num));
    if (full != nullptr) full->eliminated(vk);
    // One elimination takes at most n + 1 tags; start the marks again before they could run out.
    if (tag > INT_MAX - n - 2) {
      for (int i = 1; i <= n; ++i)
        if (v(i) >= 0) v.set(i, 0);
      tag = 0;
    }
    ++tag;
    merge(vk, tag, v, l, full);
    purge(num, vk, tag, v, l, head, last, next, full);
    update(vk, tag, dmin, v, l, head, last, next, full, n - num);
  }
  for (int i = 1; i <= n; ++i) next.set(i, -next(i));
  for (int i = 1; i <= n; ++i) last.set(next(i), i);
  flag = 0;
}

}  // namespace quav::ode
