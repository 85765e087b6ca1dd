// Minimum-degree ordering on the quotient graph of M + Mᵀ: eliminated vertices become elements
// whose lists hold their reachable sets, so the graph never needs more nodes than its adjacency
// lists took at the start.
#include <climits>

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

}  // namespace

void mdi(int n, IntView ia, IntView ja, int max, IntView v, IntView l, IntView head, IntView last,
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
        return;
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
}

void mdm(int vk, int tag, IntView v, IntView l) {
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

void mdp(int& num, int vk, int tag, IntView v, IntView l, IntView head, IntView last, IntView next) {
  for (int node = l(vk); node != 0; node = l(node)) {
    const int u = v(node);
    if (v(u) != tag) continue;
    remove_from_degree_list(u, head, last, next);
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
    }
  }
}

void mdu(int vk, int& tag, int& dmin, IntView v, IntView l, IntView head, IntView last, IntView next) {
  for (int node = l(vk); node != 0; node = l(node)) {
    const int u = v(node);
    if (v(u) < 0) continue;
    v.set(u, ++tag);
    int degree = 1;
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
    push_on_degree_list(u, degree, head, last, next);
    if (degree < dmin) dmin = degree;
  }
}

void md(int n, IntView ia, IntView ja, int max, IntView v, IntView l, IntView head, IntView last,
        IntView next, int& flag) {
  mdi(n, ia, ja, max, v, l, head, last, next, flag);
  if (flag != 0) return;
  int num = 0, dmin = 1, tag = 0;
  while (num < n) {
    while (head(dmin) == 0) ++dmin;
    const int vk = head(dmin);
    remove_from_degree_list(vk, head, last, next);
    next.set(vk, -(++num));
    // One elimination takes at most n + 1 tags; start the marks again before they could run out.
    if (tag > INT_MAX - n - 2) {
      for (int i = 1; i <= n; ++i)
        if (v(i) >= 0) v.set(i, 0);
      tag = 0;
    }
    ++tag;
    mdm(vk, tag, v, l);
    mdp(num, vk, tag, v, l, head, last, next);
    mdu(vk, tag, dmin, v, l, head, last, next);
  }
  for (int i = 1; i <= n; ++i) next.set(i, -next(i));
  for (int i = 1; i <= n; ++i) last.set(next(i), i);
  flag = 0;
}

}  // namespace quav::ode
