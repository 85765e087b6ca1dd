// The sparse structure preparation: the structure found through jac, the counts it records, the
// space it needs and its failure codes.
#include <gtest/gtest.h>

#include <set>

#include "ode_test_support.h"
#include "structure_prep.h"

namespace {

using quav::ode::IntView;
using quav::ode::prep;

// prep on a linear system of order n in a work space of lenwk doubles, with the driver's state as
// on the first call of a problem (iteration kind 1, structure found by calling jac).
struct Prep {
  ode_test::LinearOde ode;
  std::vector<double> y, yh, savf, ewt, ftem, wk;
  std::vector<int> user;  // a structure given by the caller: column starts, then the row list
  int ipper = 99;

  Prep(int n, int lenwk) : ode(n), y(n), yh(2 * n), savf(n), ewt(n, 1e6), ftem(n), wk(lenwk) {
    for (int i = 0; i < n; ++i) yh[i] = y[i] = 1 + i;
    LS0001 = {};
    LSS001 = {};
    LS0001.n = n;
    LS0001.miter = 1;
    LSS001.moss = 1;
    LSS001.lenwk = lenwk;
    LSS001.lrat = 2;
    LSS001.istatc = 1;
  }
  int run() {
    ode_test::current_ode = &ode;
    int n = ode.n;
    IntView ia = user.empty() ? IntView() : IntView(user.data());
    IntView ja = user.empty() ? IntView() : IntView(user.data() + n + 1);
    prep(&n, y.data(), yh.data(), savf.data(), ewt.data(), ftem.data(), ia, ja, wk.data(),
         IntView(wk.data()), ipper, ode_test::linear_f, ode_test::linear_jac);
    return ipper;
  }
  std::set<int> rows_of_column(int j) const {
    IntView iwk(const_cast<double*>(wk.data()));
    const IntView ian = iwk.from(LSS001.ipian), jan = iwk.from(LSS001.ipjan);
    std::set<int> rows;
    for (int k = ian(j); k < ian(j + 1); ++k) rows.insert(jan(k));
    return rows;
  }
};

void tridiagonal(ode_test::LinearOde& ode) {
  for (int i = 1; i <= ode.n; ++i) {
    ode.at(i, i) = -2;
    if (i > 1) ode.at(i, i - 1) = 1;
    if (i < ode.n) ode.at(i, i + 1) = 1;
  }
}

TEST(StructurePreparation, FindsTheStructureThroughJacAndCountsTheFactors) {
  Prep p(5, 400);
  tridiagonal(p.ode);
  p.ode.at(5, 1) = 1e-9;  // in the structure: above seth = 0
  p.ode.at(1, 5) = 0.0;   // stored as 0: not in it
  ASSERT_EQ(p.run(), 0);
  EXPECT_EQ(LSS001.nnz, 14);
  EXPECT_EQ(p.rows_of_column(1), (std::set<int>{1, 2, 5}));
  EXPECT_EQ(p.rows_of_column(3), (std::set<int>{2, 3, 4}));
  EXPECT_EQ(p.rows_of_column(5), (std::set<int>{4, 5}));
  // The factors of P hold what elimination in the chosen order fills in: counted here on the
  // dense structure of Pᵀ (rows = columns of P), eliminated in that order.
  IntView iwk(p.wk.data());
  std::vector<int> order(5);
  for (int k = 1; k <= 5; ++k) order[k - 1] = iwk(LSS001.ipr + k - 1);
  std::vector<std::vector<bool>> m(5, std::vector<bool>(5));
  for (int j = 1; j <= 5; ++j)
    for (int i : p.rows_of_column(j)) m[j - 1][i - 1] = true;
  const auto [lower, upper] = ode_test::symbolic_fill(m, order);
  EXPECT_EQ(LSS001.nzu, lower);
  EXPECT_EQ(LSS001.nzl, upper);
  EXPECT_GE(lower + upper, 10);
  // y is handed back as it came: the perturbation made for finding the structure is undone.
  EXPECT_EQ(p.y, (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(StructurePreparation, EntriesNotAboveSethStayOut) {
  Prep p(3, 400);
  p.ode.at(1, 1) = -1;
  p.ode.at(2, 1) = 1e-3;
  p.ode.at(3, 1) = 1e-1;
  LSS001.seth = 1e-2;
  ASSERT_EQ(p.run(), 0);
  EXPECT_EQ(p.rows_of_column(1), (std::set<int>{1, 3}));
  EXPECT_EQ(LSS001.nnz, 4);
}

// A diagonal structure (here of an all-zero Jacobian) of order 3, laid out by hand: column starts
// from int 5 and rows from int 9; order and its inverse at ints 12 and 15; the sparse solver's space
// from double 10 (int 19); inside it, after its 20 ints of start arrays and scratch, the pivots take
// doubles 11 to 13 and its two scratch rows the last 6 doubles; then the 3 values of P. That is
// 9 + 13 + 6 + 3 = 31 doubles, and one more for a diagonal structure.
TEST(StructurePreparation, DiagonalStructureNeedsOneDoubleMore) {
  Prep p(3, 400);
  ASSERT_EQ(p.run(), 0);
  EXPECT_EQ(LSS001.nnz, 3);
  EXPECT_EQ(LSS001.nzl, 0);
  EXPECT_EQ(LSS001.nzu, 0);
  EXPECT_EQ(LSS001.lreq, 32);
  EXPECT_EQ(LSS001.ipa, 32 + 1 - 3);
}

struct Failure {
  const char* what;
  int n;
  bool full;  // full Jacobian, else diagonal
  int miter;
  int lenwk;
  int code;
  int lreq;
};

TEST(StructurePreparation, ReportsEachShortageWithTheSpaceItNeeds) {
  const std::vector<Failure> cases = {
      // 2n+5 = 11 ints do not fit in 5 doubles: max(lenwk + 1, 2 + (2n+1)/2).
      {"no room for the column starts", 3, false, 1, 5, -1, 6},
      // The 16 rows of a full 4×4 structure end at int 25 > 24.
      {"row list outgrows the space", 4, true, 1, 12, -1, 13},
      // Group columns from int 12 and starts from 15, two scratch arrays to int 24: 12 doubles.
      {"no room for the column groups", 3, false, 2, 11, -2, 12},
      // The sparse solver's space would start at double 10 but only 8 exist: 9 doubles in front,
      // plus (3n + 4·nzsut − 1)/2 + 1 with nzsut = 0.
      {"no room for the ordering at all", 3, false, 1, 8, -3, 14},
      // Full 4×4: the ordering needs 3n + 4·6 = 36 ints after its 17 doubles in front.
      {"ordering runs out of list space", 4, true, 1, 34, -3, 35},
      // With the ordering done, the symbolic factorisation is estimated at
      // max(12n/2, 6n/2 + 2n + nnz) + 3 + 17 + nnz = 36 + 3 + 17 + 16 = 72 doubles.
      {"no room for the symbolic factorisation", 4, true, 1, 35, -5, 72},
  };
  for (const Failure& c : cases) {
    Prep p(c.n, c.lenwk);
    for (int i = 1; i <= c.n; ++i)
      for (int j = 1; j <= c.n; ++j) p.ode.at(i, j) = c.full ? (i == j ? -4.0 : 1.0) : (i == j ? -1.0 : 0.0);
    LS0001.miter = c.miter;
    EXPECT_EQ(p.run(), c.code) << c.what;
    EXPECT_EQ(LSS001.lreq, c.lreq) << c.what;
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(p.y[i], 1 + i) << c.what << ": y handed back unchanged";
  }
}

TEST(StructurePreparation, DuplicateEntryOfAGivenStructureFailsTheSymbolicFactorisation) {
  // Order 1, structure given by the caller with the diagonal twice: column starts (1, 3), rows (1, 1).
  Prep p(1, 400);
  LSS001.moss = 0;
  p.user = {1, 3, 1, 1};
  EXPECT_EQ(p.run(), -6);
  EXPECT_EQ(LSS001.iys, 2 * 1 + 1);
  EXPECT_EQ(LSS001.lreq, 400);
}

TEST(StructurePreparation, GivenStructureGetsItsDiagonalAndLosesIndicesOutsideTheMatrix) {
  // Order 3: column 1 rows (2, 7), column 2 rows (2), column 3 rows (0, 1).
  Prep p(3, 400);
  LSS001.moss = 0;
  p.user = {1, 3, 4, 6, 2, 7, 2, 0, 1};
  ASSERT_EQ(p.run(), 0);
  EXPECT_EQ(p.rows_of_column(1), (std::set<int>{1, 2}));
  EXPECT_EQ(p.rows_of_column(2), (std::set<int>{2}));
  EXPECT_EQ(p.rows_of_column(3), (std::set<int>{1, 3}));
  EXPECT_EQ(LSS001.nnz, 5);
}

TEST(ColumnGroups, NoTwoColumnsOfAGroupShareARow) {
  // Tridiagonal of order 7 by columns: columns j, j+3, j+6 share no row.
  const int n = 7;
  std::vector<int> ia{1}, ja;
  for (int j = 1; j <= n; ++j) {
    for (int i = std::max(1, j - 1); i <= std::min(n, j + 1); ++i) ja.push_back(i);
    ia.push_back(static_cast<int>(ja.size()) + 1);
  }
  std::vector<int> igp(n + 2), jgp(n), incl(n), jdone(n);
  int ngrp = 0, ier = 0;
  quav::ode::jgroup(n, IntView(ia.data()), IntView(ja.data()), n + 1, ngrp, IntView(igp.data()),
                    IntView(jgp.data()), IntView(incl.data()), IntView(jdone.data()), ier);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(ngrp, 3);
  EXPECT_EQ(jgp, (std::vector<int>{1, 4, 7, 2, 5, 3, 6}));
  EXPECT_EQ(std::vector<int>(igp.begin(), igp.begin() + 4), (std::vector<int>{1, 4, 6, 8}));
  // Too few groups allowed.
  quav::ode::jgroup(n, IntView(ia.data()), IntView(ja.data()), 2, ngrp, IntView(igp.data()),
                    IntView(jgp.data()), IntView(incl.data()), IntView(jdone.data()), ier);
  EXPECT_EQ(ier, 1);
}

TEST(ColumnGroups, CountsTheStrictUpperTriangleOfTheSymmetrisedStructure) {
  // Rows: 1 {1, 2}, 2 {1, 2, 3}, 3 {1, 3}: edges {1,2} (both ways), {2,3} (one way), {1,3} (one way).
  std::vector<int> ia{1, 3, 6, 8}, ja{1, 2, 1, 2, 3, 1, 3};
  EXPECT_EQ(quav::ode::cntnzu(3, IntView(ia.data()), IntView(ja.data())), 3);
}

}  // namespace
