// The minimum-degree ordering (fill of its order, validity of the permutation, storage flags) and
// the symmetric reordering.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

#include "ordering.h"
#include "sparse_lu.h"

namespace {

using quav::ode::cdrv;
using quav::ode::IntView;
using quav::ode::odrv;

// A structure by rows (1-based).
struct Structure {
  int n = 0;
  std::vector<int> ia{1}, ja;
  void row(std::vector<int> cols) {
    ja.insert(ja.end(), cols.begin(), cols.end());
    ia.push_back(static_cast<int>(ja.size()) + 1);
  }
};

Structure tridiagonal(int n) {
  Structure s;
  s.n = n;
  for (int i = 1; i <= n; ++i) {
    std::vector<int> cols = {i};
    if (i > 1) cols.push_back(i - 1);
    if (i < n) cols.push_back(i + 1);
    s.row(cols);
  }
  return s;
}

// Row 1 couples to every unknown (the hub comes first in the natural order).
Structure arrowhead(int n) {
  Structure s;
  s.n = n;
  std::vector<int> first(n);
  std::iota(first.begin(), first.end(), 1);
  s.row(first);
  for (int i = 2; i <= n; ++i) s.row({i, 1});
  return s;
}

// The 5-point Laplacian on a k×k grid.
Structure grid(int k) {
  Structure s;
  s.n = k * k;
  for (int x = 0; x < k; ++x)
    for (int y = 0; y < k; ++y) {
      const int i = x * k + y + 1;
      std::vector<int> cols = {i};
      if (x > 0) cols.push_back(i - k);
      if (x < k - 1) cols.push_back(i + k);
      if (y > 0) cols.push_back(i - 1);
      if (y < k - 1) cols.push_back(i + 1);
      s.row(cols);
    }
  return s;
}

struct Order {
  std::vector<int> p, ip;
  int flag = -1;
};

Order minimum_degree(Structure s, int nsp) {
  Order o;
  o.p.resize(s.n);
  o.ip.resize(s.n);
  std::vector<int> isp(nsp);
  odrv(s.n, IntView(s.ia.data()), IntView(s.ja.data()), nullptr, IntView(o.p.data()),
       IntView(o.ip.data()), nsp, IntView(isp.data()), 1, o.flag);
  return o;
}

// Strictly lower and upper non-zeros of the factors of the structure in the order p (symbolic
// factorisation only).
std::pair<int, int> fill(Structure s, const std::vector<int>& p) {
  std::vector<int> ip(s.n);
  for (int k = 0; k < s.n; ++k) ip[p[k] - 1] = k + 1;
  std::vector<double> a(s.ja.size(), 0.0), work(20 * s.n * s.n + 400);
  int esp = 0, flag = 0;
  cdrv(s.n, IntView(const_cast<int*>(p.data())), IntView(const_cast<int*>(p.data())), IntView(ip.data()),
       IntView(s.ia.data()), IntView(s.ja.data()), a.data(), a.data(), a.data(),
       static_cast<int>(work.size()), IntView(work.data()), work.data(), esp, 5, flag);
  EXPECT_EQ(flag, 0);
  IntView isp(work.data());
  return {isp(s.n + 1) - 1, isp(2 * s.n + 1 + s.n + 1) - 1};
}

void expect_permutation(const Order& o, int n) {
  ASSERT_EQ(o.flag, 0);
  std::set<int> seen(o.p.begin(), o.p.end());
  EXPECT_EQ(static_cast<int>(seen.size()), n);
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), n);
  for (int k = 1; k <= n; ++k) EXPECT_EQ(o.ip[o.p[k - 1] - 1], k);
}

std::vector<int> natural(int n) {
  std::vector<int> p(n);
  std::iota(p.begin(), p.end(), 1);
  return p;
}

TEST(MinimumDegree, TridiagonalAndArrowheadFactorWithoutFill) {
  for (int n : {1, 2, 5, 40}) {
    const Order tri = minimum_degree(tridiagonal(n), 10 * n + 10);
    expect_permutation(tri, n);
    EXPECT_EQ(fill(tridiagonal(n), tri.p), std::make_pair(n - 1, n - 1)) << "tridiagonal " << n;

    const Order arrow = minimum_degree(arrowhead(n), 10 * n + 10);
    expect_permutation(arrow, n);
    EXPECT_EQ(fill(arrowhead(n), arrow.p), std::make_pair(n - 1, n - 1)) << "arrowhead " << n;
  }
  // In the natural order the hub comes first and fills everything: n(n-1)/2 on each side.
  EXPECT_EQ(fill(arrowhead(40), natural(40)), std::make_pair(40 * 39 / 2, 40 * 39 / 2));
}

TEST(MinimumDegree, CutsTheFillOfAGridBelowTheNaturalOrder) {
  const int k = 12, n = k * k;
  const Order o = minimum_degree(grid(k), 20 * n);
  expect_permutation(o, n);
  const auto md = fill(grid(k), o.p), banded = fill(grid(k), natural(n));
  // Natural order: every row fills its band of width k, about k·n entries per side.
  EXPECT_GT(banded.first, (k - 1) * (n - k));
  EXPECT_LT(md.first, banded.first * 2 / 3);
  EXPECT_EQ(md.first, md.second) << "symmetric structure, symmetric factors";
}

TEST(MinimumDegree, OrdersRandomUnsymmetricStructures) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 100; ++trial) {
    Structure s;
    s.n = 1 + trial % 30;
    std::uniform_int_distribution<int> col(1, s.n);
    for (int i = 1; i <= s.n; ++i) {
      std::set<int> cols = {i};
      for (int e = 0; e < 3; ++e) cols.insert(col(rng));
      std::vector<int> row(cols.begin(), cols.end());
      std::shuffle(row.begin(), row.end(), rng);
      s.row(row);
    }
    const Order o = minimum_degree(s, 3 * s.n + 4 * static_cast<int>(s.ja.size()) + 10);
    expect_permutation(o, s.n);
    fill(s, o.p);
  }
}

TEST(MinimumDegree, ReportsItsStorageFlags) {
  // A full 4×4 structure needs 4 list heads and 2·6 edge nodes: max = (nsp − n)/2 = 10 runs out
  // while entering the edges of row 2 (row 1 enters three edges, six nodes).
  Structure full;
  full.n = 4;
  for (int i = 0; i < 4; ++i) full.row({1, 2, 3, 4});
  EXPECT_EQ(minimum_degree(full, 4 + 2 * 10).flag, 9 * 4 + 2);
  EXPECT_EQ(minimum_degree(full, 4 + 2 * 16).flag, 0);
  EXPECT_EQ(minimum_degree(full, 4 + 2 * 3).flag, 10 * 4 + 1) << "max < n";

  std::vector<int> p(4, -1), ip(4, -1), isp(100, -1);
  int flag = 0;
  odrv(4, IntView(full.ia.data()), IntView(full.ja.data()), nullptr, IntView(p.data()), IntView(ip.data()),
       100, IntView(isp.data()), 6, flag);
  EXPECT_EQ(flag, 11 * 4 + 1);
  EXPECT_EQ(p, std::vector<int>(4, -1));
  EXPECT_EQ(isp, std::vector<int>(100, -1));
}

// Vertices adjacent to every other one (a compartment all others lose to) are indexed so that
// each elimination costs what its element costs; the order is exactly that of the plain steps.
TEST(MinimumDegree, IndexingFullVerticesKeepsTheOrder) {
  auto order = [](Structure s, bool indexed) {
    Order o;
    o.p.resize(s.n);
    o.ip.resize(s.n);
    const int max = s.n + 2 * static_cast<int>(s.ja.size()) + 2;
    std::vector<int> isp(s.n + 2 * max);
    quav::ode::minimum_degree(s.n, IntView(s.ia.data()), IntView(s.ja.data()), max, IntView(isp.data() + s.n),
                              IntView(isp.data() + s.n + max), IntView(isp.data()), IntView(o.p.data()),
                              IntView(o.ip.data()), o.flag, indexed);
    return o;
  };
  std::mt19937 rng(11);
  std::vector<Structure> cases = {arrowhead(30), grid(6)};
  for (int n : {2, 3, 4, 5}) {
    Structure dense;  // every vertex full: up to four are indexed
    dense.n = n;
    for (int i = 1; i <= n; ++i) dense.row(natural(n));
    cases.push_back(dense);
  }
  for (int trial = 0; trial < 300; ++trial) {
    Structure s;
    s.n = 2 + trial % 120;
    std::uniform_int_distribution<int> col(1, s.n);
    // One to five full rows or columns (the structure is symmetrised), in a sparse random rest, some
    // of it dense enough that the rest turns into a clique before the full vertices go.
    std::set<int> fullRows, fullColumns;
    for (int k = 0, count = 1 + trial % 5; k < count; ++k) (trial % 3 == 0 ? fullColumns : fullRows).insert(col(rng));
    const int extra = trial % 7 == 0 ? s.n / 2 : 2;
    for (int i = 1; i <= s.n; ++i) {
      std::set<int> cols = {i};
      if (fullRows.count(i)) {
        for (int j = 1; j <= s.n; ++j) cols.insert(j);
      }
      for (int e = 0; e < extra; ++e) cols.insert(col(rng));
      cols.insert(fullColumns.begin(), fullColumns.end());
      std::vector<int> row(cols.begin(), cols.end());
      std::shuffle(row.begin(), row.end(), rng);
      s.row(row);
    }
    cases.push_back(s);
  }
  for (size_t c = 0; c < cases.size(); ++c) {
    const Order plain = order(cases[c], false), indexed = order(cases[c], true);
    ASSERT_EQ(plain.flag, 0);
    expect_permutation(indexed, cases[c].n);
    EXPECT_EQ(indexed.p, plain.p) << "case " << c;
    EXPECT_EQ(indexed.ip, plain.ip) << "case " << c;
  }
}

// The upper triangle of a symmetric matrix reordered by a permutation is the upper triangle of
// P·A·Pᵀ; with paths 4 and 5 each row starts with its diagonal.
TEST(SymmetricReordering, GivesTheUpperTriangleOfThePermutedMatrix) {
  // A (upper triangle, 4×4): a11 = 1, a12 = 2, a14 = 3, a22 = 4, a23 = 5, a33 = 6, a34 = 7, a44 = 8.
  const double full[4][4] = {{1, 2, 0, 3}, {2, 4, 5, 0}, {0, 5, 6, 7}, {3, 0, 7, 8}};
  for (int path : {2, 3, 4, 5}) {
    Structure s;
    s.n = 4;
    s.row({1, 2, 4});
    s.row({2, 3});
    s.row({3, 4});
    s.row({4});
    std::vector<double> a = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<int> p = {3, 1, 4, 2}, ip(4), isp(100);
    for (int k = 0; k < 4; ++k) ip[p[k] - 1] = k + 1;
    int flag = 0;
    odrv(4, IntView(s.ia.data()), IntView(s.ja.data()), a.data(), IntView(p.data()), IntView(ip.data()),
         100, IntView(isp.data()), path, flag);
    ASSERT_EQ(flag, 0) << "path " << path;
    for (int i = 1; i <= 4; ++i) {
      std::set<int> cols;
      for (int k = s.ia[i - 1]; k < s.ia[i]; ++k) {
        const int j = s.ja[k - 1];
        EXPECT_GE(j, i) << "upper triangle, path " << path;
        cols.insert(j);
        EXPECT_EQ(a[k - 1], full[p[i - 1] - 1][p[j - 1] - 1]) << "entry (" << i << "," << j << ")";
      }
      for (int j = i; j <= 4; ++j) {
        EXPECT_EQ(cols.count(j) == 1, full[p[i - 1] - 1][p[j - 1] - 1] != 0) << "(" << i << "," << j << ")";
      }
      if (path >= 4) {
        EXPECT_EQ(s.ja[s.ia[i - 1] - 1], i) << "diagonal first, path " << path;
      }
    }
  }
}

}  // namespace
