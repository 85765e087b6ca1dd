// Ordering of a sparse matrix to limit the fill-in of its factors: the minimum-degree ordering (md
// with its steps mdi, mdm, mdp, mdu) on the graph of M + Mᵀ, the symmetric reordering sro, and the
// driver odrv.
#pragma once

#include "packed_ints.h"

namespace quav::ode {

// Path 1: minimum-degree ordering only; 2: ordering, then symmetric reordering of a matrix whose
// upper triangle is stored; 3: symmetric reordering by the given permutation only; 4 and 5: as 2
// and 3 with the diagonal entry first in each row. p(k) is the unknown eliminated k-th, ip its
// inverse. nsp is the work-space length in ints. Flags: 9n+k graph storage exhausted at vertex k,
// 10n+1 work space too small, 11n+1 illegal path (arrays untouched).
void odrv(int n, IntView ia, IntView ja, double* a, IntView p, IntView ip, int nsp, IntView isp,
          int path, int& flag);

// The quotient graph lives in the node lists v/l of `max` nodes: node i (1..n) belongs to vertex i,
// v(i) being its mark (>= 0 while uneliminated, -1 once an element, -2 once absorbed or eliminated
// with an element) and l(i) its first list node; every other node holds a vertex or element in v and
// the next node in l. head(d) starts the doubly linked list of the vertices of degree d (last(i) is
// the previous vertex, or -d at the head; next(i) the following one); an eliminated vertex has
// next(i) = -(its elimination number). On return last = p and next = ip.
void md(int n, IntView ia, IntView ja, int max, IntView v, IntView l, IntView head, IntView last,
        IntView next, int& flag);
// md with a choice: index_full_vertices keeps the vertices adjacent to every other one (at most
// four) in the index that spares walking their lists; false runs the plain steps alone. Both give
// the same order; md indexes them.
void minimum_degree(int n, IntView ia, IntView ja, int max, IntView v, IntView l, IntView head, IntView last,
                    IntView next, int& flag, bool index_full_vertices);
// Builds the adjacency lists of M + Mᵀ and the degree lists; flag 9n+k when the nodes run out.
void mdi(int n, IntView ia, IntView ja, int max, IntView v, IntView l, IntView head, IntView last,
         IntView next, int& flag);
// Turns vertex vk into an element whose list is its reachable set, absorbing the elements adjacent
// to it; the members are marked with `tag`. Uses only nodes already in the lists involved.
void mdm(int vk, int tag, IntView v, IntView l);
// For each member of element vk: takes it out of its degree list and drops the absorbed elements
// and the other members from its list (element vk taking the place of a dropped node); a member left
// with element vk alone is eliminated at once and numbered num+1 (num counts up).
void mdp(int& num, int vk, int tag, IntView v, IntView l, IntView head, IntView last, IntView next);
// Recomputes the degree of each uneliminated member of element vk (1 + the size of its reachable
// set), puts it at the head of its degree list and lowers dmin to it when smaller. `tag` counts up.
void mdu(int vk, int& tag, int& dmin, IntView v, IntView l, IntView head, IntView last, IntView next);

// Symmetric reordering in place of a symmetric matrix stored by its upper triangle, given the
// inverse permutation ip. Scratch: q (n ints), r (as many ints as entries). dflag puts each
// diagonal entry first in its row.
void sro(int n, IntView ip, IntView ia, IntView ja, double* a, IntView q, IntView r, bool dflag);

}  // namespace quav::ode
