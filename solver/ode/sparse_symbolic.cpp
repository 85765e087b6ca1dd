// Structure of the sparse LDU factors: the rows of M sorted by permuted column (nroc) and the
// symbolic factorisation into compressed index lists (nsfc).
#include "sparse_lu.h"

namespace quav::ode {
namespace {

// A sorted list of distinct indices 1..n kept in q: q(n+1) is the head, q(v) the successor of v and
// n+1 the end marker.
class SortedList {
 public:
  SortedList(IntView q, int n) : q_(q), end_(n + 1) { clear(); }

  void clear() { q_.set(end_, end_); }
  int end() const { return end_; }
  int first() const { return q_(end_); }
  int next(int v) const { return q_(v); }

  // Inserts v; the search starts at `cursor` when that element lies below v (at the head
  // otherwise) and `cursor` is left at v. Returns false when v was present already.
  bool insert(int v, int& cursor) {
    int prev = (cursor != end_ && cursor < v) ? cursor : end_;
    int nx;
    while ((nx = q_(prev)) < v) prev = nx;
    cursor = v;
    if (nx == v) return false;
    q_.set(v, nx);
    q_.set(prev, v);
    return true;
  }

 private:
  IntView q_;
  int end_;
};

// Buckets of items 1..n by an index 1..n, one array serving as heads and links: heads(m) starts the
// bucket of index m, links(i) follows item i. Item m is never in a bucket while bucket m is in use,
// which holds for the columns of L and rows of U: an item enters a bucket after its own step, and a
// bucket is emptied at its step.
struct Buckets {
  IntView links;
  void push(int item, int m) const {
    links.set(item, links(m));
    links.set(m, item);
  }
};

// Stores the index list of one column of L or row of U: the list's elements from `from` on, `count`
// of them. When they are exactly the tail of a list stored already (best_start, best_len), that tail
// is shared; otherwise they go to a fresh run at the end of the used storage. Returns false when
// the storage has no room.
bool store_list(const SortedList& list, int from, int count, int best_start, int best_len,
                IntView index, int k, IntView starts, int& used, int room) {
  if (count > 0 && count == best_len) {
    starts.set(k, best_start);
    return true;
  }
  if (static_cast<std::int64_t>(used) + count > room) return false;
  starts.set(k, used + 1);
  for (int v = from; v != list.end(); v = list.next(v)) index.set(++used, v);
  return true;
}

}  // namespace

void nroc(int n, IntView ic, IntView ia, IntView ja, double* a, IntView jar, double* ar, IntView p,
          int& flag) {
  SortedList list(p, n);
  for (int k = 1; k <= n; ++k) {
    const int jmin = ia(k), jmax = ia(k + 1) - 1;
    if (jmin > jmax) continue;
    list.clear();
    int cursor = list.end();
    for (int j = jmin; j <= jmax; ++j) {
      const int newj = ic(ja(j));
      if (!list.insert(newj, cursor)) {
        flag = n + k;
        return;
      }
      jar.set(newj, ja(j));
      ar[newj - 1] = a[j - 1];
    }
    int i = list.end();
    for (int j = jmin; j <= jmax; ++j) {
      i = list.next(i);
      ja.set(j, jar(i));
      a[j - 1] = ar[i - 1];
    }
  }
  flag = 0;
}

// Row k's structure of U is the union of its own entries beyond k and the rows of U of the columns
// of L that hold an entry in row k; column k's structure of L is, likewise, the union of the entries
// of column k below k and the columns of L of the rows of U that hold an entry in column k. Both
// unions are walked through buckets that hold each column of L (row of U) under the next row
// (column) of its list, and the columns of the permuted matrix through buckets of its rows.
void nsfc(int n, IntView r, IntView ic, IntView ia, IntView ja, int& jlmax, IntView il, IntView jl,
          IntView ijl, int& jumax, IntView iu, IntView ju, IntView iju, IntView q, IntView ira,
          IntView jra, IntView irac, IntView irl, IntView jrl, IntView iral, IntView jral, int& flag) {
  const Buckets lcols{jrl};  // columns of L by their next row; irl(j) the position in jl
  const Buckets urows{jral};  // rows of U by their next column; iral(i) the position in ju
  SortedList list(q, n);

  // Row k of the permuted matrix waits in irac(c) for the column c of its next unvisited entry;
  // jra links the rows of one column, ira(k) holds the entry's position in ja, negated when row
  // r(k) of M is not sorted by ic (its next entry is then searched for).
  auto advance_row = [&](int k, int after) {
    const int rk = r(k), jmax = ia(rk + 1) - 1;
    int p = ira(k);
    if (p > 0) {
      for (; p <= jmax; ++p) {
        const int col = ic(ja(p));
        if (col > after) {
          ira.set(k, p);
          return col;
        }
      }
      return 0;
    }
    int best = 0, bestp = 0;
    for (p = ia(rk); p <= jmax; ++p) {
      const int col = ic(ja(p));
      if (col > after && (best == 0 || col < best)) best = col, bestp = p;
    }
    if (best != 0) ira.set(k, -bestp);
    return best;
  };

  for (int k = 1; k <= n; ++k) {
    irac.set(k, 0);
    jrl.set(k, 0);
    jral.set(k, 0);
    irl.set(k, 0);
    iral.set(k, 0);
  }
  for (int k = 1; k <= n; ++k) {
    const int rk = r(k), jmin = ia(rk), jmax = ia(rk + 1) - 1;
    if (jmin > jmax) {
      flag = n + k;
      return;
    }
    bool sorted = true;
    for (int p = jmin; p < jmax && sorted; ++p) sorted = ic(ja(p)) <= ic(ja(p + 1));
    ira.set(k, sorted ? jmin : -jmin);
    const int col = advance_row(k, 0);
    jra.set(k, irac(col));
    irac.set(col, k);
  }

  int jlptr = 0, juptr = 0;
  il.set(1, 1);
  iu.set(1, 1);
  for (int k = 1; k <= n; ++k) {
    // ---- row k of U --------------------------------------------------------------------------
    list.clear();
    int cursor = list.end();
    const int rk = r(k);
    for (int p = ia(rk); p < ia(rk + 1); ++p) {
      if (!list.insert(ic(ja(p)), cursor)) {
        flag = 2 * n + k;
        return;
      }
    }
    int best_start = 0, best_len = -1;
    for (int m = jrl(k), next; m != 0; m = next) {
      next = jrl(m);
      // The rest of row m of U, from its first column at or beyond k.
      const int pos = iral(m);
      if (pos != 0) {
        const int end = iju(m) + iu(m + 1) - iu(m) - 1;
        cursor = list.end();
        for (int p = pos; p <= end; ++p) list.insert(ju(p), cursor);
        const int start = ju(pos) == k ? pos + 1 : pos;
        if (end - start + 1 > best_len) best_len = end - start + 1, best_start = start;
      }
      // Column m of L moves on past row k.
      const int lp = irl(m) + 1, lend = ijl(m) + il(m + 1) - il(m) - 1;
      if (lp <= lend) {
        irl.set(m, lp);
        lcols.push(m, jl(lp));
      } else {
        irl.set(m, 0);
      }
    }
    int v = list.first();
    while (v < k) v = list.next(v);
    if (v != k) {
      flag = 5 * n + k;
      return;
    }
    int ucount = 0;
    for (int w = list.next(k); w != list.end(); w = list.next(w)) ++ucount;
    if (!store_list(list, list.next(k), ucount, best_start, best_len, ju, k, iju, juptr, jumax)) {
      flag = 6 * n + k;
      return;
    }
    iu.set(k + 1, iu(k) + ucount);

    // ---- column k of L -----------------------------------------------------------------------
    list.clear();
    for (int i = irac(k), next; i != 0; i = next) {
      next = jra(i);
      if (i > k) {
        cursor = list.end();
        list.insert(i, cursor);
      }
      const int col = advance_row(i, k);
      if (col != 0) {
        jra.set(i, irac(col));
        irac.set(col, i);
      }
    }
    irac.set(k, 0);
    best_len = -1;
    for (int m = jral(k), next; m != 0; m = next) {
      next = jral(m);
      // The rest of column m of L, all of it below row k.
      const int pos = irl(m);
      if (pos != 0) {
        const int end = ijl(m) + il(m + 1) - il(m) - 1;
        cursor = list.end();
        for (int p = pos; p <= end; ++p) list.insert(jl(p), cursor);
        if (end - pos + 1 > best_len) best_len = end - pos + 1, best_start = pos;
      }
      // Row m of U moves on past column k.
      const int up = iral(m) + 1, uend = iju(m) + iu(m + 1) - iu(m) - 1;
      if (up <= uend) {
        iral.set(m, up);
        urows.push(m, ju(up));
      } else {
        iral.set(m, 0);
      }
    }
    int lcount = 0;
    for (int w = list.first(); w != list.end(); w = list.next(w)) ++lcount;
    if (!store_list(list, list.first(), lcount, best_start, best_len, jl, k, ijl, jlptr, jlmax)) {
      flag = 3 * n + k;
      return;
    }
    il.set(k + 1, il(k) + lcount);

    // Column k of L and row k of U join the buckets under their first index.
    if (lcount > 0) {
      irl.set(k, ijl(k));
      lcols.push(k, jl(ijl(k)));
    }
    if (ucount > 0) {
      iral.set(k, iju(k));
      urows.push(k, ju(iju(k)));
    }
  }
  ijl.set(n, jlptr);
  iju.set(n, juptr);
  jlmax = jlptr;
  jumax = juptr;
  flag = 0;
}

}  // namespace quav::ode
