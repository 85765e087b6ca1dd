// The sparse direct solver against dense elimination on random sparse matrices under random row and
// column permutations, and its error flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "ode_test_support.h"
#include "sparse_lu.h"

namespace {

using quav::ode::cdrv;
using quav::ode::IntView;
using ode_test::dense_solve;

// A matrix by rows (1-based indices) and its dense copy.
struct Matrix {
  int n = 0;
  std::vector<int> ia, ja;
  std::vector<double> a;
  std::vector<double> dense() const {
    std::vector<double> m(static_cast<size_t>(n) * n, 0.0);
    for (int i = 1; i <= n; ++i)
      for (int k = ia[i - 1]; k < ia[i]; ++k) m[(i - 1) * n + ja[k - 1] - 1] += a[k - 1];
    return m;
  }
};

Matrix from_rows(int n, const std::vector<std::vector<std::pair<int, double>>>& rows) {
  Matrix m;
  m.n = n;
  m.ia.push_back(1);
  for (const auto& row : rows) {
    for (auto [col, v] : row) {
      m.ja.push_back(col);
      m.a.push_back(v);
    }
    m.ia.push_back(static_cast<int>(m.ja.size()) + 1);
  }
  return m;
}

// Random sparse entries, plus a dominant entry at (r(k), c(k)) for every k: the permuted matrix
// is then diagonally dominant and needs no pivoting. Columns within a row are shuffled.
Matrix random_matrix(int n, const std::vector<int>& r, const std::vector<int>& c, double density,
                     std::mt19937& rng) {
  std::uniform_real_distribution<double> value(-1, 1), coin(0, 1);
  std::vector<std::vector<std::pair<int, double>>> rows(n);
  std::vector<int> pivot_col(n + 1);
  for (int k = 1; k <= n; ++k) pivot_col[r[k - 1]] = c[k - 1];
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (j == pivot_col[i])
        rows[i - 1].push_back({j, (value(rng) < 0 ? -1 : 1) * (n + 2 + coin(rng))});
      else if (coin(rng) < density)
        rows[i - 1].push_back({j, value(rng)});
    }
    std::shuffle(rows[i - 1].begin(), rows[i - 1].end(), rng);
  }
  return from_rows(n, rows);
}

std::vector<int> identity(int n) {
  std::vector<int> p(n);
  std::iota(p.begin(), p.end(), 1);
  return p;
}

std::vector<int> inverse(const std::vector<int>& p) {
  std::vector<int> ip(p.size());
  for (size_t k = 0; k < p.size(); ++k) ip[p[k] - 1] = static_cast<int>(k) + 1;
  return ip;
}

// The solver's state for one matrix: permutations, matrix arrays and a work space of doubles
// whose ints are read through the solver's own accessor.
struct Solver {
  Matrix m;
  std::vector<int> r, c, ic;
  std::vector<double> work;
  int esp = 0, flag = 0;

  Solver(Matrix matrix, std::vector<int> rows, std::vector<int> cols, int nsp)
      : m(std::move(matrix)), r(std::move(rows)), c(std::move(cols)), ic(inverse(c)), work(nsp) {}

  std::vector<double> run(int path, std::vector<double> b, int nsp = -1) {
    std::vector<double> z(m.n, -7.0);
    if (nsp < 0) nsp = static_cast<int>(work.size());
    cdrv(m.n, IntView(r.data()), IntView(c.data()), IntView(ic.data()), IntView(m.ia.data()),
         IntView(m.ja.data()), m.a.data(), b.data(), z.data(), nsp, IntView(work.data()),
         work.data(), esp, path, flag);
    return z;
  }
};

void expect_near_all(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-11 * (1 + std::fabs(want[i]))) << what << " component " << i;
}

// Every path of cdrv on random matrices of order 1 to 14 with independent random row and column
// permutations: path 1 solves M·z = b, path 3 a new right-hand side, path 4 Mᵀ·z = b, and after
// new values on the same structure, path 2 refactors; path 5 then 2 starts again from the
// symbolic factors. The reference is dense elimination with partial pivoting.
TEST(SparseDirectSolver, MatchesDenseSolvesUnderPermutations) {
  std::mt19937 rng(20240601);
  std::uniform_real_distribution<double> value(-3, 3);
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + trial % 14;
    std::vector<int> r = identity(n), c = identity(n);
    if (trial % 3 != 0) std::shuffle(r.begin(), r.end(), rng);
    if (trial % 3 == 1) std::shuffle(c.begin(), c.end(), rng);
    if (trial % 3 == 2) c = r;
    const double density = 0.1 + 0.1 * (trial % 5);
    Solver s(random_matrix(n, r, c, density, rng), r, c, 40 * n * n + 200);
    auto rhs = [&] {
      std::vector<double> b(n);
      for (double& v : b) v = value(rng);
      return b;
    };
    SCOPED_TRACE("trial " + std::to_string(trial) + ", n = " + std::to_string(n));

    std::vector<double> b = rhs();
    expect_near_all(s.run(1, b), dense_solve(s.m.dense(), b, n), "path 1");
    ASSERT_EQ(s.flag, 0);
    EXPECT_GE(s.esp, 0);
    b = rhs();
    expect_near_all(s.run(3, b), dense_solve(s.m.dense(), b, n), "path 3");
    b = rhs();
    expect_near_all(s.run(4, b), dense_solve(ode_test::transposed(s.m.dense(), n), b, n), "path 4");

    // New values on the same structure: the pivots stay dominant.
    for (int i = 1; i <= n; ++i)
      for (int k = s.m.ia[i - 1]; k < s.m.ia[i]; ++k) s.m.a[k - 1] *= 1 + 0.5 * (value(rng) / 3);
    b = rhs();
    expect_near_all(s.run(2, b), dense_solve(s.m.dense(), b, n), "path 2");
    ASSERT_EQ(s.flag, 0);

    Solver fresh(s.m, r, c, 40 * n * n + 200);
    fresh.run(5, b);
    ASSERT_EQ(fresh.flag, 0);
    expect_near_all(fresh.run(2, b), dense_solve(s.m.dense(), b, n), "path 5 then 2");
  }
}

// The symbolic factors hold exactly the entries that elimination in the permuted order fills in,
// counted on the dense structure; a fully filled factor is kept in compressed lists of O(n) ints.
TEST(SparseDirectSolver, SymbolicFactorsHoldExactlyTheFill) {
  std::mt19937 rng(99);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 2 + trial % 20;
    std::vector<int> r = identity(n), c = identity(n);
    std::shuffle(r.begin(), r.end(), rng);
    if (trial % 2) std::shuffle(c.begin(), c.end(), rng);
    Solver s(random_matrix(n, r, c, 0.15, rng), r, c, 40 * n * n + 200);
    s.run(5, std::vector<double>(n, 0.0));
    ASSERT_EQ(s.flag, 0);
    const std::vector<double> dense = s.m.dense();
    std::vector<std::vector<bool>> permuted(n, std::vector<bool>(n));
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j) permuted[k][j] = dense[(r[k] - 1) * n + (c[j] - 1)] != 0;
    const auto [lower, upper] = ode_test::symbolic_fill(permuted, identity(n));
    IntView isp(s.work.data());
    EXPECT_EQ(isp(n + 1) - 1, lower) << "trial " << trial;
    EXPECT_EQ(isp(2 * n + 1 + n + 1) - 1, upper) << "trial " << trial;
  }

  // Row 1 and column 1 full: everything fills, n(n-1)/2 entries on each side, yet each factor's
  // compressed index list holds only the n − 1 indices of its first column (row).
  const int n = 30;
  std::vector<std::vector<std::pair<int, double>>> rows(n);
  for (int j = 1; j <= n; ++j) rows[0].push_back({j, j == 1 ? 100.0 : 1.0});
  for (int i = 2; i <= n; ++i) rows[i - 1] = {{1, 1.0}, {i, 100.0}};
  Solver s(from_rows(n, rows), identity(n), identity(n), 4000);
  s.run(5, std::vector<double>(n, 0.0));
  ASSERT_EQ(s.flag, 0);
  IntView isp(s.work.data());
  EXPECT_EQ(isp(n + 1) - 1, n * (n - 1) / 2);
  EXPECT_EQ(isp((n + 1) + n), n - 1) << "used length of the L index list, kept in ijl(n)";
  EXPECT_EQ(isp(2 * (2 * n + 1)), n - 1) << "used length of the U index list, kept in iju(n)";
}

TEST(SparseDirectSolver, RightHandSideAndSolutionMayShareTheirArray) {
  // M = [[4, 1, 0], [1, 3, 1], [0, 1, 2]], b = M·(1, 2, 3) = (6, 10, 8).
  Matrix m = from_rows(3, {{{1, 4}, {2, 1}}, {{1, 1}, {2, 3}, {3, 1}}, {{2, 1}, {3, 2}}});
  std::vector<int> r = {2, 3, 1};
  Solver s(m, r, r, 300);
  std::vector<double> bz = {6, 10, 8};
  cdrv(3, IntView(s.r.data()), IntView(s.c.data()), IntView(s.ic.data()), IntView(s.m.ia.data()),
       IntView(s.m.ja.data()), s.m.a.data(), bz.data(), bz.data(), 300, IntView(s.work.data()),
       s.work.data(), s.esp, 1, s.flag);
  ASSERT_EQ(s.flag, 0);
  EXPECT_NEAR(bz[0], 1, 1e-14);
  EXPECT_NEAR(bz[1], 2, 1e-14);
  EXPECT_NEAR(bz[2], 3, 1e-14);
}

// Flags k·n + row of the permuted matrix (n = 3 here).
TEST(SparseDirectSolver, ReportsStructuralAndNumericalFailures) {
  const int n = 3;
  const std::vector<int> id = identity(n);
  struct Case {
    const char* what;
    Matrix m;
    std::vector<int> c;
    int flag;
  };
  const std::vector<Case> cases = {
      // Row 2 holds no entry at all.
      {"empty row", from_rows(n, {{{1, 1}}, {}, {{3, 1}}}), id, n + 2},
      // Row 2 names column 1 twice: found by the symbolic factorisation, or by the row sort when the
      // column permutation is not the identity (then in row 2 of M).
      {"duplicate entry", from_rows(n, {{{1, 1}}, {{1, 1}, {2, 1}, {1, 2}}, {{3, 1}}}), id, 2 * n + 2},
      {"duplicate entry, sorted", from_rows(n, {{{1, 1}}, {{1, 1}, {2, 1}, {1, 2}}, {{3, 1}}}), {2, 1, 3},
       n + 2},
      // Rows 1 and 2 swap their diagonals away: no structural pivot in row 1.
      {"null pivot", from_rows(n, {{{2, 1}}, {{1, 1}}, {{3, 1}}}), id, 5 * n + 1},
      // Exactly zero pivots: at once in row 1, and after eliminating row 1 from row 2
      // ([[1, 1], [1, 1]]: 1 − 1·1 = 0).
      {"zero pivot", from_rows(n, {{{1, 0}, {2, 1}}, {{1, 1}, {2, 1}}, {{3, 1}}}), id, 8 * n + 1},
      {"zero pivot after elimination", from_rows(n, {{{1, 1}, {2, 1}}, {{1, 1}, {2, 1}}, {{3, 1}}}), id,
       8 * n + 2},
  };
  for (const Case& k : cases) {
    Solver s(k.m, id, k.c, 400);
    s.run(1, {1, 1, 1});
    EXPECT_EQ(s.flag, k.flag) << k.what;
  }
}

TEST(SparseDirectSolver, ReportsStarvedWorkSpace) {
  // A dense 6×6 matrix: the L and U index lists need 15 entries each before compression.
  const int n = 6;
  std::vector<std::vector<std::pair<int, double>>> rows(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) rows[i - 1].push_back({j, i == j ? 10.0 : 1.0 / (i + j)});
  const Matrix m = from_rows(n, rows);
  const std::vector<int> id = identity(n);

  // Shrinking the space meets the storage flags on the way down (no room for the values of U, then
  // for the index lists), ending at 10n+1.
  std::vector<int> seen;
  for (int nsp = 200; nsp >= 1; --nsp) {
    Solver s(m, id, id, nsp);
    s.run(1, std::vector<double>(n, 1.0));
    if (s.flag != 0 && (seen.empty() || seen.back() != s.flag)) seen.push_back(s.flag);
    if (s.flag != 0) {
      const int kind = (s.flag - 1) / n;
      EXPECT_TRUE(kind == 3 || kind == 6 || kind == 7 || kind == 10) << "flag " << s.flag << " at nsp " << nsp;
    }
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 10 * n + 1);
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](int f) { return (f - 1) / n == 3 || (f - 1) / n == 6; }));
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](int f) { return f == 7 * n + 1; }));

  // Symbolic factors made in a large space, then values in one too small for U: 7n+1.
  Solver s(m, id, id, 400);
  s.run(5, std::vector<double>(n, 1.0));
  ASSERT_EQ(s.flag, 0);
  const int needed = 400 - s.esp;
  s.run(2, std::vector<double>(n, 1.0), needed);
  EXPECT_EQ(s.flag, 0);
  s.run(2, std::vector<double>(n, 1.0), needed - 1);
  EXPECT_EQ(s.flag, 7 * n + 1);
}

TEST(SparseDirectSolver, IllegalPathLeavesEverythingUntouched) {
  const Matrix m = from_rows(2, {{{1, 2}, {2, 1}}, {{1, 1}, {2, 2}}});
  const std::vector<int> id = identity(2);
  Solver s(m, id, id, 100);
  std::fill(s.work.begin(), s.work.end(), 3.5);
  std::vector<double> z = s.run(6, {1, 1});
  EXPECT_EQ(s.flag, 11 * 2 + 1);
  EXPECT_TRUE(std::all_of(s.work.begin(), s.work.end(), [](double v) { return v == 3.5; }));
  EXPECT_EQ(z, std::vector<double>(2, -7.0));
  EXPECT_EQ(s.m.ja, m.ja);
}

TEST(SparseDirectSolver, DiagonalMatrixHasEmptyFactorsAndDividesByTheDiagonal) {
  const Matrix m = from_rows(3, {{{1, 2}}, {{2, 4}}, {{3, -8}}});
  const std::vector<int> id = identity(3);
  Solver s(m, id, id, 100);
  const std::vector<double> z = s.run(1, {1, 1, 1});
  ASSERT_EQ(s.flag, 0);
  EXPECT_EQ(z, (std::vector<double>{0.5, 0.25, -0.125}));
  IntView isp(s.work.data());
  EXPECT_EQ(isp(3 + 1) - 1, 0);          // strict L: il(n+1) − 1
  EXPECT_EQ(isp(2 * 3 + 2 + 3) - 1, 0);  // strict U: iu(n+1) − 1
}

}  // namespace
