// The structure hints change no result: with the rows jac writes listed, and with the order and
// symbolic factors kept between problems in one work array, every integration gives the same
// values, counts and structure, bit for bit, as without them; jac still sees a zero column array.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ode_test_support.h"
#include "solver_profile.h"
#include "structure_hints.h"

namespace {

using ode_test::Call;
using ode_test::LinearOde;
using quav::ode::ColumnRows;
using quav::ode::KeptPreparation;
using quav::ode::StructureHints;
using quav::ode::StructureHintsScope;

// A stiff random compartment system: column j loses to a few other compartments and to nowhere,
// with rates over six orders of magnitude, and a source into some compartments.
LinearOde compartments(int n, unsigned seed) {
  LinearOde ode(n);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pick(1, n);
  std::uniform_real_distribution<double> exponent(-3, 3);
  for (int j = 1; j <= n; ++j) {
    double out = std::pow(10.0, exponent(random)) * 0.01;  // loss out of the system
    for (int k = 0; k < 3; ++k) {
      const int i = pick(random);
      if (i == j) continue;
      const double rate = std::pow(10.0, exponent(random));
      ode.at(i, j) += rate;
      out += rate;
    }
    ode.at(j, j) = -out;
    if (j % 4 == 1) ode.s[j - 1] = j;
  }
  return ode;
}

// The rows a column of J lists: every non-zero and, to show that zero values may be listed too,
// the row after the diagonal.
struct ListedRows {
  std::vector<std::int64_t> start;
  std::vector<int> rows;
  ColumnRows view;
  explicit ListedRows(const LinearOde& ode) {
    start.push_back(0);
    for (int j = 1; j <= ode.n; ++j) {
      for (int i = 1; i <= ode.n; ++i) {
        if (ode.j[static_cast<size_t>(i - 1) * ode.n + (j - 1)] != 0 || i == j % ode.n + 1) rows.push_back(i);
      }
      start.push_back(static_cast<std::int64_t>(rows.size()));
    }
    view = ColumnRows{ode.n, start.data(), rows.data()};
  }
};

inline const ListedRows* listed = nullptr;
inline int dirty_calls = 0;  // calls of jac that found a non-zero in its column array

// Writes only the listed rows of column j, after checking that the array came in zeroed.
void listed_jac(int* /*neq*/, double* /*t*/, double* /*y*/, int* j, int* /*ian*/, int* /*jan*/, double* pdj) {
  const LinearOde& ode = *ode_test::current_ode;
  for (int i = 0; i < ode.n; ++i) {
    if (pdj[i] != 0) {
      ++dirty_calls;
      break;
    }
  }
  for (std::int64_t k = listed->start[*j - 1]; k < listed->start[*j]; ++k) {
    const int i = listed->rows[k];
    pdj[i - 1] = ode.j[static_cast<size_t>(i - 1) * ode.n + (*j - 1)];
  }
}

// What an integration leaves that the hints must not change.
struct Result {
  std::vector<double> y;
  double t;
  int istate;
  std::vector<int> outputs;  // iwork(11..26)
  sodint_lss001 positions;
};

void expectSame(const Result& a, const Result& b) {
  EXPECT_EQ(a.istate, b.istate);
  EXPECT_EQ(a.t, b.t);
  ASSERT_EQ(a.y.size(), b.y.size());
  for (size_t i = 0; i < a.y.size(); ++i) EXPECT_EQ(a.y[i], b.y[i]) << "component " << i;
  EXPECT_EQ(a.outputs, b.outputs);
  EXPECT_EQ(a.positions.nnz, b.positions.nnz);
  EXPECT_EQ(a.positions.nzl, b.positions.nzl);
  EXPECT_EQ(a.positions.nzu, b.positions.nzu);
  EXPECT_EQ(a.positions.lreq, b.positions.lreq);
  EXPECT_EQ(a.positions.nsp, b.positions.nsp);
  EXPECT_EQ(a.positions.ipa, b.positions.ipa);
}

// One problem from y = 0 over [t, tout] in the call's own work arrays.
Result integrate(Call& call, double t, double tout, std::vector<double> y0) {
  call.y = std::move(y0);
  call.t = t;
  call.tout = tout;
  call.istate = 1;
  call.rtol = {1e-4};
  call.atol = {1e-12};
  call.run();
  std::vector<int> outputs(call.iwork.begin() + 10, call.iwork.begin() + 26);
  return {call.y, call.t, call.istate, outputs, LSS001};
}

TEST(StructureHints, ListedRowsGiveTheSameIntegrationAndAZeroColumnArray) {
  LinearOde ode = compartments(40, 7);
  ode_test::current_ode = &ode;
  ListedRows rows(ode);
  listed = &rows;

  Call plain(ode.n);
  plain.jac = listed_jac;
  Result expected = integrate(plain, 0, 10, std::vector<double>(ode.n, 0.0));
  ASSERT_EQ(expected.istate, 2) << ode_test::messages();
  ASSERT_GT(expected.outputs[2], 1) << "more than one Jacobian evaluation";

  dirty_calls = 0;
  Call hinted(ode.n);
  hinted.jac = listed_jac;
  {
    StructureHintsScope scope(StructureHints{&rows.view, nullptr});
    expectSame(integrate(hinted, 0, 10, std::vector<double>(ode.n, 0.0)), expected);
  }
  EXPECT_EQ(dirty_calls, 0);
  EXPECT_EQ(quav::ode::structureHints().rows, nullptr) << "the scope put the hints back";
}

TEST(StructureHints, AKeptPreparationIsTakenOverOnlyForTheSameStructure) {
  LinearOde ode = compartments(30, 11);
  ode_test::current_ode = &ode;
  ListedRows rows(ode);
  listed = &rows;
  std::vector<double> y0(ode.n, 0.0);
  y0[3] = 5;

  Call kept_call(ode.n);
  kept_call.jac = listed_jac;
  KeptPreparation kept;
  auto& profile = quav::ode::solverProfile();
  int ordered = 0;  // orderings done by the last hinted run
  auto run_hinted = [&](Call& call, const ListedRows& listing, double t, double tout, const std::vector<double>& y) {
    const auto before = profile.orderings;
    StructureHintsScope scope(StructureHints{&listing.view, &kept});
    Result result = integrate(call, t, tout, y);
    ordered = static_cast<int>(profile.orderings - before);
    return result;
  };
  auto run_fresh = [&](double t, double tout, const std::vector<double>& y) {
    Call fresh(ode.n);
    fresh.jac = listed_jac;
    return integrate(fresh, t, tout, y);
  };

  // The first problem orders and keeps; later ones over other intervals and values take it over.
  Result first = run_hinted(kept_call, rows, 0, 1, y0);
  EXPECT_EQ(ordered, 1);
  expectSame(first, run_fresh(0, 1, y0));
  EXPECT_TRUE(kept.held());
  for (int interval = 1; interval <= 3; ++interval) {
    Result again = run_hinted(kept_call, rows, interval, interval + 1, first.y);
    EXPECT_EQ(ordered, 0) << "an unchanged structure is not ordered again";
    expectSame(again, run_fresh(interval, interval + 1, first.y));
    first = again;
  }

  // A new transfer changes the structure: ordered afresh, kept in place of the old one.
  int from = 1, to = 2;
  while (ode.at(to, from) != 0) ++to;
  ode.at(to, from) = 0.5;
  ode.at(from, from) -= 0.5;
  ListedRows changed(ode);
  listed = &changed;
  Result result = run_hinted(kept_call, changed, 0, 1, y0);
  EXPECT_EQ(ordered, 1);
  expectSame(result, run_fresh(0, 1, y0));
  EXPECT_TRUE(kept.held());
  result = run_hinted(kept_call, changed, 1, 2, y0);
  EXPECT_EQ(ordered, 0);
  expectSame(result, run_fresh(1, 2, y0));

  // The same structure in another work array is not taken for the kept one.
  Call other(ode.n);
  other.jac = listed_jac;
  result = run_hinted(other, changed, 0, 1, y0);
  EXPECT_EQ(ordered, 1);
  expectSame(result, run_fresh(0, 1, y0));
}

TEST(StructureHints, AFailedPreparationForgetsTheKeptOne) {
  LinearOde ode = compartments(30, 5);
  ode_test::current_ode = &ode;
  ListedRows rows(ode);
  listed = &rows;
  KeptPreparation kept;
  Call call(ode.n);
  call.jac = listed_jac;
  StructureHintsScope scope(StructureHints{&rows.view, &kept});
  ASSERT_EQ(integrate(call, 0, 1, std::vector<double>(ode.n, 0.0)).istate, 2);
  ASSERT_TRUE(kept.held());

  // A dense column needs more room than the work array has: the preparation fails.
  Call small(ode.n);
  small.jac = listed_jac;
  small.rwork.resize(20 + 18 * ode.n);  // what the options need, too little for the factors
  EXPECT_EQ(integrate(small, 0, 1, std::vector<double>(ode.n, 0.0)).istate, -3);
  EXPECT_FALSE(kept.held());
}

}  // namespace
