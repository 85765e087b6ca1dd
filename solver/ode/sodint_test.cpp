// The integrator on problems with known solutions: first step size, accuracy at two tolerances,
// stiff decay, conservation of mass, every method and iteration kind, the tasks, and the failures
// that stop an integration part way.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ode_test_support.h"

namespace {

using ode_test::Call;
using ode_test::count_of;
using ode_test::LinearOde;
using ode_test::messages;

// y1' = -k1·y1, y2' = k1·y1 − k2·y2 from (1, 0): y1 = e^(−k1·t),
// y2 = k1/(k2 − k1)·(e^(−k1·t) − e^(−k2·t)).
struct TwoCompartments {
  double k1, k2;
  LinearOde ode{2};
  TwoCompartments(double a, double b) : k1(a), k2(b) {
    ode.at(1, 1) = -k1;
    ode.at(2, 1) = k1;
    ode.at(2, 2) = -k2;
    ode_test::current_ode = &ode;
  }
  double y1(double t) const { return std::exp(-k1 * t); }
  double y2(double t) const { return k1 / (k2 - k1) * (std::exp(-k1 * t) - std::exp(-k2 * t)); }
  double error(const Call& c) const { return std::max(std::fabs(c.y[0] - y1(c.t)), std::fabs(c.y[1] - y2(c.t))); }
};

// Integrates to each of the output times as the dynamic bridge does: every interval starts afresh
// (istate 1) from the values reached. Returns the largest error against `exact`.
template <class Exact>
double run_intervals(Call& c, const std::vector<double>& outputs, Exact exact) {
  double worst = 0;
  for (double tout : outputs) {
    c.istate = 1;
    c.tout = tout;
    c.run();
    EXPECT_EQ(c.istate, 2) << "to " << tout << ": " << messages();
    EXPECT_EQ(c.t, tout);
    worst = std::max(worst, exact(c));
  }
  return worst;
}

TEST(Integrator, FirstStepSizeOfExponentialDecay) {
  // y' = -y, y(0) = 1, toward tout = 1 (w0 = 1, f0 = -1): h0 = min(1/√(1/tol + tol·‖f0‖²), 1), with
  // ‖f0‖ = 1/ewt and tol the tolerance clamped into [100u, 0.001].
  LinearOde ode(1);
  ode.at(1, 1) = -1;
  ode_test::current_ode = &ode;
  struct Case {
    double rtol, atol, tol, hmax;
  };
  for (const Case& k : {Case{1e-6, 1e-6, 1e-6, 0}, Case{0, 1e-4, 1e-4, 0}, Case{0, 0.5, 1e-3, 0},
                        Case{0.1, 0, 1e-3, 0}, Case{1e-6, 1e-6, 1e-6, 1e-4}}) {
    Call c(1);
    c.rtol = {k.rtol};
    c.atol = {k.atol};
    c.itask = 2;  // one step
    if (k.hmax > 0) c.option(6, k.hmax);
    c.run();
    ASSERT_EQ(c.istate, 2) << messages();
    const double ewt = k.rtol + k.atol, norm = 1 / ewt;
    double h0 = std::min(1 / std::sqrt(1 / k.tol + k.tol * norm * norm), 1.0);
    if (k.hmax > 0) h0 = std::min(h0, k.hmax);
    EXPECT_EQ(c.out(11), 1) << "one step";
    EXPECT_DOUBLE_EQ(c.rout(11), h0) << "rtol " << k.rtol << " atol " << k.atol;
    EXPECT_DOUBLE_EQ(c.t, h0);
  }
}

TEST(Integrator, StepSizeGrowsBy10000AtFirstAndBy10Later) {
  // A constant solution has no error to limit the step: the first change of size takes the full
  // factor 10000 (after the 2 steps the first size is kept), later ones 10 (each after q+1 = 2
  // steps at order 1).
  LinearOde ode(1);
  ode_test::current_ode = &ode;
  Call c(1);
  c.itask = 2;
  c.tout = 1e9;
  c.option(5, 1e-6);
  const double expected[] = {1e-6, 1e-6, 1e-2, 1e-2, 1e-1, 1e-1, 1, 1};
  for (double h : expected) {
    c.run();
    ASSERT_EQ(c.istate, 2) << messages();
    EXPECT_NEAR(c.rout(11), h, 1e-12 * h);
    c.istate = 2;
  }
}

TEST(Integrator, ZeroPivotRetriesTheStepAtAQuarter) {
  // y' = y with a first step of exactly 1 at order 1: P = 1 − h·l0·1 = 0, an exactly zero pivot.
  // The step is tried again at h/4, where P = 3/4, and passes the loose error test.
  LinearOde ode(1);
  ode.at(1, 1) = 1;
  ode_test::current_ode = &ode;
  Call c(1);
  c.itask = 2;
  c.tout = 10;
  c.rtol = {1};
  c.atol = {1};
  c.option(5, 1.0);
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  EXPECT_EQ(c.rout(11), 0.25);
  EXPECT_EQ(c.out(11), 1) << "steps";
  EXPECT_EQ(c.out(21), 2) << "factorisations: the singular one and the good one";
  EXPECT_EQ(c.out(13), 2) << "the Jacobian is formed afresh after the failure";
  EXPECT_DOUBLE_EQ(c.y[0], 1 / (1 - 0.25)) << "one backward Euler step";
}

TEST(Integrator, TwoCompartmentDecayIsAsAccurateAsAsked) {
  const TwoCompartments p(1.0, 0.2);
  const std::vector<double> outputs = {0.5, 1, 2, 3.5, 5, 8};
  auto error = [&](const Call& c) { return p.error(c); };
  Call loose(2, {1, 0});
  loose.rtol = {1e-4};
  loose.atol = {1e-8};
  const double loose_error = run_intervals(loose, outputs, error);
  Call tight(2, {1, 0});
  tight.rtol = {1e-8};
  tight.atol = {1e-12};
  const double tight_error = run_intervals(tight, outputs, error);
  EXPECT_LT(loose_error, 1e-3);
  EXPECT_GT(loose_error, 0);
  EXPECT_LE(tight_error * 100, loose_error) << "loose " << loose_error << ", tight " << tight_error;
}

TEST(Integrator, ToleranceArraysAreReadPerComponent) {
  // Two equal decays share their steps, so the tighter of two per-component tolerances (itol 4)
  // governs both: far more accurate than the looser one alone (itol 1).
  LinearOde ode(2);
  ode.at(1, 1) = -1;
  ode.at(2, 2) = -1;
  ode_test::current_ode = &ode;
  auto error = [](int itol, std::vector<double> rtol, std::vector<double> atol) {
    Call c(2);
    c.itol = itol;
    c.rtol = rtol;
    c.atol = atol;
    c.tout = 3;
    c.run();
    EXPECT_EQ(c.istate, 2) << messages();
    return std::fabs(c.y[0] - std::exp(-3.0));
  };
  EXPECT_LT(error(4, {1e-3, 1e-9}, {1e-6, 1e-12}) * 100, error(1, {1e-3}, {1e-6}));
  EXPECT_LT(error(3, {1e-3, 1e-9}, {1e-12}) * 100, error(1, {1e-3}, {1e-12}));
  EXPECT_LT(error(2, {1e-12}, {1e-3, 1e-12}) * 100, error(1, {1e-12}, {1e-3}));
}

TEST(Integrator, StiffDecayWithinTheDefaultStepLimit) {
  // Rates 1e4 and 1: y1' = -1e4·y1, y2' = 1e4·y1 − y2 from (1, 0) to t = 10.
  const TwoCompartments p(1e4, 1.0);
  Call c(2, {1, 0});
  c.tout = 10;
  c.rtol = {1e-6};
  c.atol = {1e-10};
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  EXPECT_LT(c.out(11), 500);
  EXPECT_NEAR(c.y[1], p.y2(10), 1e-6 * p.y2(10) * 100);
  EXPECT_NEAR(c.y[0], 0, 1e-9);
  EXPECT_GT(c.out(13), 0) << "Jacobian evaluations";
  EXPECT_LT(c.out(13), c.out(11)) << "the Jacobian is re-used across steps";
}

TEST(Integrator, ClosedChainConservesMass) {
  // Five compartments in a ring, each passing its mass on to the next: the total never changes.
  LinearOde ode(5);
  const double rate[5] = {2.0, 0.5, 30.0, 0.01, 1.0};
  for (int i = 1; i <= 5; ++i) {
    ode.at(i, i) = -rate[i - 1];
    ode.at(i % 5 + 1, i) = rate[i - 1];
  }
  ode_test::current_ode = &ode;
  Call c(5, {3, 0, 1, 0, 0.5});
  c.rtol = {1e-6};
  c.atol = {1e-9};
  const double total = 4.5;
  run_intervals(c, {0.1, 1, 5, 20, 100}, [&](const Call& k) {
    double sum = 0;
    for (double v : k.y) sum += v;
    EXPECT_NEAR(sum, total, 1e-12 * total) << "at t = " << k.t;
    return 0.0;
  });
}

TEST(Integrator, StopsAtTheStepLimitWithTheValuesReached) {
  const TwoCompartments p(1.0, 0.2);
  Call c(2, {1, 0});
  c.tout = 100;
  c.ioption(6, 5);
  c.run();
  EXPECT_EQ(c.istate, -1);
  EXPECT_EQ(c.out(11), 5);
  EXPECT_GT(c.t, 0);
  EXPECT_LT(c.t, 100);
  EXPECT_LT(p.error(c), 1e-5) << "y holds the values at the time reached";
  const std::string text = messages();
  EXPECT_EQ(text.rfind("\n sodint-- at current t (=r1), mxstep (=i1) steps\n"
                       "       taken on this call before reaching tout\n"
                       "      in above message,  i1 =         5\n"
                       "      in above message,  r1 = ", 0), 0u) << text;
}

TEST(Integrator, StepLimitDefaultsTo500) {
  // x'' = −x by Adams at a tight tolerance needs well over 500 steps to t = 100.
  LinearOde ode(2);
  ode.at(1, 2) = 1;
  ode.at(2, 1) = -1;
  ode_test::current_ode = &ode;
  for (bool given_as_zero : {false, true}) {
    Call c(2, {0, 1});
    c.mf = 10;
    c.tout = 100;
    c.rtol = {1e-8};
    if (given_as_zero) c.ioption(6, 0);
    c.run();
    EXPECT_EQ(c.istate, -1);
    EXPECT_EQ(c.out(11), 500);
    EXPECT_NE(messages().find("in above message,  i1 =       500"), std::string::npos);
    EXPECT_NEAR(c.y[0], std::sin(c.t), 1e-5);
  }
}

// Every method and iteration kind, with the structure found through jac (1xx), through f (2xx) or
// given in iwork (0xx), on a small problem with a known solution.
TEST(Integrator, EveryMethodAndIterationKindSolvesANonStiffProblem) {
  const TwoCompartments p(1.0, 0.5);
  for (int mf : {10, 11, 12, 13, 20, 21, 22, 23, 110, 111, 112, 121, 122, 211, 212, 221, 222}) {
    Call c(2, {1, 0});
    c.mf = mf;
    c.tout = 2;
    c.rtol = {1e-8};
    c.atol = {1e-12};
    c.ioption(6, 5000);
    if (mf / 100 == 0) {
      // The structure by columns from iwork(31): starts (1, 3, 4), rows (1, 2 | 2).
      c.iwork.resize(40);
      const int given[] = {1, 3, 4, 1, 2, 2};
      std::copy(std::begin(given), std::end(given), c.iwork.begin() + 30);
    }
    c.run();
    ASSERT_EQ(c.istate, 2) << "mf " << mf << messages();
    EXPECT_LT(p.error(c), 1e-6) << "mf " << mf;
    if (mf % 10 == 1 || mf % 10 == 2) {
      EXPECT_EQ(c.out(19), 3) << "non-zeros, mf " << mf;
    }
    if (mf % 10 == 2) {
      EXPECT_EQ(c.out(20), 2) << "column groups, mf " << mf;
    }
  }
}

TEST(Integrator, IntegratesBackwardInTime) {
  // y' = -y from y(1) = e^-1 back to t = 0: y(0) = 1, through interpolation at tout.
  LinearOde ode(1);
  ode.at(1, 1) = -1;
  ode_test::current_ode = &ode;
  Call c(1, {std::exp(-1.0)});
  c.t = 1;
  c.tout = 0;
  c.rtol = {1e-9};
  c.atol = {1e-12};
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  EXPECT_EQ(c.t, 0);
  EXPECT_NEAR(c.y[0], 1, 1e-7);
  // On with istate 2, still backward: to a time within the last step (interpolated at once), then
  // beyond it.
  const double last_step_end = c.rout(13);
  ASSERT_LT(last_step_end, 0);
  for (double tout : {last_step_end / 2, -0.5}) {
    c.tout = tout;
    c.istate = 2;
    c.run();
    ASSERT_EQ(c.istate, 2) << messages();
    EXPECT_EQ(c.t, tout);
    EXPECT_NEAR(c.y[0], std::exp(-tout), 1e-7);
  }
}

TEST(Integrator, TasksStopWhereAsked) {
  const TwoCompartments p(1.0, 0.5);
  // itask 2: one step; then on with istate 2.
  Call c(2, {1, 0});
  c.itask = 2;
  c.run();
  ASSERT_EQ(c.istate, 2);
  EXPECT_EQ(c.t, c.rout(13)) << "at the internal time";
  const double first = c.t;
  c.istate = 2;
  c.run();
  EXPECT_GT(c.t, first);
  EXPECT_EQ(c.out(11), 2);

  // itask 3: the first internal time at or beyond tout, not interpolated.
  Call three(2, {1, 0});
  three.itask = 3;
  three.tout = 0.7;
  three.run();
  ASSERT_EQ(three.istate, 2);
  EXPECT_GE(three.t, 0.7);
  EXPECT_EQ(three.t, three.rout(13));
  EXPECT_LT(p.error(three), 1e-5);

  // itask 4: never past tcrit; tout before tcrit is interpolated, then tcrit is reached exactly.
  Call four(2, {1, 0});
  four.itask = 4;
  four.tout = 1.0;
  four.option(1, 1.3);
  four.run();
  ASSERT_EQ(four.istate, 2) << messages();
  EXPECT_EQ(four.t, 1.0);
  EXPECT_LE(four.rout(13), 1.3);
  four.istate = 2;
  four.tout = 1.3;
  four.run();
  ASSERT_EQ(four.istate, 2) << messages();
  EXPECT_EQ(four.t, 1.3);
  EXPECT_LT(p.error(four), 1e-5);

  // itask 5: step by step, never past tcrit, ending on it.
  Call five(2, {1, 0});
  five.itask = 5;
  five.tout = 0.4;
  five.option(1, 0.4);
  for (int i = 0; i < 200 && five.t != 0.4; ++i) {
    five.run();
    ASSERT_EQ(five.istate, 2) << messages();
    EXPECT_LE(five.t, 0.4);
    five.istate = 2;
  }
  EXPECT_EQ(five.t, 0.4);
  EXPECT_LT(p.error(five), 1e-5);
}

TEST(Integrator, ChangedOptionsContinueTheProblem) {
  // Up to t = 1 at tight tolerances (the order rises), then istate 3 with maxord 2 and a looser
  // tolerance, on to t = 3, then istate 3 with another method.
  const TwoCompartments p(1.0, 0.5);
  Call c(2, {1, 0});
  c.rtol = {1e-10};
  c.atol = {1e-13};
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  ASSERT_GT(c.out(15), 2) << "order in use";
  c.istate = 3;
  c.tout = 3;
  c.rtol = {1e-7};
  c.ioption(5, 2);
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  EXPECT_LE(c.out(15), 2);
  EXPECT_EQ(c.t, 3);
  EXPECT_LT(p.error(c), 1e-5);
  // Then Adams with functional iteration (no matrix at all) on to t = 4.
  c.istate = 3;
  c.tout = 4;
  c.mf = 10;
  c.ioption(5, 0);
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  EXPECT_EQ(c.t, 4);
  EXPECT_LT(p.error(c), 1e-5);
}

// Integrates to t = 5 with the method mf at rtol 1e-6, ending at an order above 2.
Call run_to_five(int mf, int itask) {
  Call c(2, {1, 0});
  c.mf = mf;
  c.rtol = {1e-6};
  c.atol = {1e-13};
  c.tout = 5;
  c.itask = itask;
  c.option(1, 100.0);  // tcrit for itask 4
  c.run();
  EXPECT_EQ(c.istate, 2) << messages();
  EXPECT_GT(c.out(15), 3) << "order in use, mf " << mf;
  EXPECT_GT(c.rout(13), 5.0) << "the last step passed tout";
  return c;
}

TEST(Integrator, ChangedOptionsInterpolateAnOutputTimeAlreadyPassed) {
  // A maxord below the order in use leaves the history room for fewer columns than the last
  // step's polynomial has. A call with istate 3 whose tout lies within that step is still
  // answered from all of them, also when the new options move the history (a sparse Newton matrix
  // after a diagonal one or after one by differences), for each task that interpolates; and so
  // is the next call, whose tout lies there too.
  const TwoCompartments p(1.0, 0.5);
  for (int mf : {13, 122, 121}) {
    for (int itask : {1, 4}) {
      Call c = run_to_five(mf, itask);
      const double tn = c.rout(13);
      c.istate = 3;
      c.mf = 121;
      c.ioption(5, 2);
      c.tout = 5 + 0.25 * (tn - 5);
      c.run();
      ASSERT_EQ(c.istate, 2) << messages();
      EXPECT_EQ(c.t, c.tout);
      EXPECT_LT(p.error(c), 1e-6) << "mf " << mf << ", itask " << itask;
      c.istate = 2;
      c.tout = 5 + 0.5 * (tn - 5);
      c.run();
      ASSERT_EQ(c.istate, 2) << messages();
      EXPECT_EQ(c.t, c.tout);
      EXPECT_LT(p.error(c), 1e-6) << "mf " << mf << ", itask " << itask;
      // And on past the step with the new options.
      c.tout = 6;
      c.run();
      ASSERT_EQ(c.istate, 2) << messages();
      EXPECT_LE(c.out(14), 2);
      EXPECT_LT(p.error(c), 1e-6) << "mf " << mf << ", itask " << itask;
    }
  }
}

TEST(Integrator, OptionsChangedTwiceBeforeAStepKeepTheHistory) {
  // Adams at order 8 with a diagonal Newton matrix; then, with no step between, maxord 2 with a
  // sparse matrix, and backward differentiation up to order 5: the next steps start from the
  // history of the last step taken, cut to order 5.
  const TwoCompartments p(1.0, 0.5);
  Call c = run_to_five(13, 1);
  ASSERT_GT(c.out(15), 5) << "order in use";
  const double tn = c.rout(13);
  c.istate = 3;
  c.mf = 121;
  c.ioption(5, 2);
  c.tout = 5 + 0.25 * (tn - 5);
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  c.istate = 3;
  c.mf = 21;
  c.ioption(5, 0);
  c.tout = 5 + 0.5 * (tn - 5);
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  EXPECT_LT(p.error(c), 1e-6);
  c.istate = 2;
  c.tout = 6;
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  EXPECT_EQ(c.t, 6);
  EXPECT_LE(c.out(14), 5);
  EXPECT_LT(p.error(c), 1e-6);
}

TEST(Integrator, ChangedOptionsFormTheNewtonMatrixFromTheJacobian) {
  // istate 3 with a sparse Newton matrix prepares the structure again, and the values of the
  // matrix go with it: the first matrix after it comes from jac, not from scaling what the work
  // space held, whether a matrix was in use before or not.
  const TwoCompartments p(1e3, 1.0);
  {
    Call warm(2, {1, 0});  // leaves a factorisation's coefficient behind in the common data
    warm.run();
    ASSERT_EQ(warm.istate, 2) << messages();
  }
  for (int mf : {10, 121}) {
    Call c(2, {1, 0});
    c.mf = mf;
    c.itask = 2;
    c.tout = 1;
    c.rtol = {1e-6};
    c.atol = {1e-12};
    for (int step = 0; step < 3; ++step) {
      c.run();
      ASSERT_EQ(c.istate, 2) << messages();
      c.istate = 2;
    }
    const int evaluations = c.out(13);
    c.istate = 3;
    c.mf = 121;
    c.run();
    ASSERT_EQ(c.istate, 2) << messages();
    EXPECT_EQ(c.out(13), evaluations + 1) << "mf " << mf;
    c.istate = 2;
    c.itask = 1;
    c.run();
    ASSERT_EQ(c.istate, 2) << messages();
    EXPECT_LT(p.error(c), 1e-6) << "mf " << mf;
  }
}

TEST(Integrator, ChangedOptionsHoldWhenTheNextCallStopsShortOfTcrit) {
  // A call with istate 3 whose tout lies within the last step returns without a step, so the step
  // core has not yet seen the lower maxord. The next call (istate 2, itask 4) shortens the step to
  // end on tcrit; its first step must still cut the order to the new maxord of 2.
  const TwoCompartments p(1.0, 0.5);
  Call c(2, {1, 0});
  c.rtol = {1e-10};
  c.atol = {1e-13};
  c.itask = 4;
  c.option(1, 10.0);  // tcrit
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  ASSERT_GT(c.out(15), 2) << "order in use";
  const int steps = c.out(11);
  c.istate = 3;
  c.ioption(5, 2);
  c.run();  // tout = 1 again: interpolated at once
  ASSERT_EQ(c.istate, 2) << messages();
  ASSERT_EQ(c.out(11), steps) << "no step";
  const double tcrit = c.rout(13) + 0.5 * c.rout(12);  // inside the next step
  c.istate = 2;
  c.tout = tcrit;
  c.option(1, tcrit);
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  EXPECT_GT(c.out(11), steps);
  EXPECT_EQ(c.t, tcrit);
  EXPECT_LE(c.out(14), 2) << "order of the step";
  EXPECT_LT(p.error(c), 1e-8);
}

TEST(Integrator, AllZeroProblemKeepsItsValuesWithADiagonalStructure) {
  LinearOde ode(3);
  ode_test::current_ode = &ode;
  Call c(3, {1, -2, 0.5});
  c.tout = 10;
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  EXPECT_EQ(c.y, (std::vector<double>{1, -2, 0.5}));
  EXPECT_EQ(c.out(19), 3) << "the diagonal only";
  EXPECT_EQ(c.out(25), 0);
  EXPECT_EQ(c.out(26), 0);
  // 20 reserved + 32 of matrix space (the structure preparation's need) + 6·3 history + 3·3.
  EXPECT_EQ(c.out(17), 20 + 32 + 18 + 9);
}

TEST(Integrator, TridiagonalSystemFactorsWithoutFill) {
  const int n = 40;
  LinearOde ode(n);
  for (int i = 1; i <= n; ++i) {
    ode.at(i, i) = -2;
    if (i > 1) ode.at(i, i - 1) = 1;
    if (i < n) ode.at(i, i + 1) = 1;
  }
  ode_test::current_ode = &ode;
  Call c(n);
  c.run();
  ASSERT_EQ(c.istate, 2) << messages();
  EXPECT_EQ(c.out(19), 3 * n - 2);
  EXPECT_EQ(c.out(25), n - 1);
  EXPECT_EQ(c.out(26), n - 1);
}

// ---------------------------------------------------------------------------------------------
// Integrations that stop part way.

TEST(Integrator, TooMuchAccuracyAsTheSolutionGrows) {
  // y' = y from 40 with an absolute tolerance only: u·|y|/atol passes 1 near y = 45.
  LinearOde ode(1);
  ode.at(1, 1) = 1;
  ode_test::current_ode = &ode;
  Call c(1, {40});
  c.rtol = {0};
  c.atol = {1e-14};
  c.ioption(6, 100000);
  c.run();
  EXPECT_EQ(c.istate, -2) << messages();
  EXPECT_GT(c.rout(14), 1) << "tolsf";
  EXPECT_GT(c.y[0], 40);
  EXPECT_NEAR(c.y[0], 40 * std::exp(c.t), 1e-9 * c.y[0]);
  EXPECT_NE(messages().find("\n sodint-- at t (=r1), too much accuracy requested\n"
                            "       for precision of machine..  see tolsf (=r2)\n"),
            std::string::npos);
}

TEST(Integrator, RepeatedErrorTestFailuresAtTheSmallestStep) {
  // A first step of 1 with hmin 1 on y' = -y at tight tolerance fails its error test at once.
  LinearOde ode(2);
  ode.at(1, 1) = -1;
  ode.at(2, 2) = -50;
  ode_test::current_ode = &ode;
  Call c(2);
  c.tout = 10;
  c.rtol = {1e-8};
  c.option(5, 1.0);
  c.option(7, 1.0);
  c.run();
  EXPECT_EQ(c.istate, -4);
  EXPECT_EQ(c.t, 0) << "no step taken";
  EXPECT_EQ(c.y, (std::vector<double>{1, 1}));
  EXPECT_EQ(c.out(16), 2) << "the stiffer component carries the largest error";
  EXPECT_EQ(messages(),
            "\n sodint-- at t(=r1) and step size h(=r2), the error"
            "\n       test failed repeatedly or with abs(h) = hmin"
            "\n      in above,  r1 =  0.0000000000000D+00   r2 =  0.1000000000000D+01");
}

double broken_after = 0.5;
void nan_after_half(int* neq, double* t, double* y, double* ydot) {
  ode_test::linear_f(neq, t, y, ydot);
  if (*t > broken_after) ydot[0] = std::numeric_limits<double>::quiet_NaN();
}

TEST(Integrator, RepeatedConvergenceFailures) {
  LinearOde ode(1);
  ode.at(1, 1) = -1;
  ode_test::current_ode = &ode;
  Call c(1);
  c.f = nan_after_half;
  c.option(7, 1e-3);
  c.ioption(6, 5000);
  c.run();
  EXPECT_EQ(c.istate, -5);
  EXPECT_LE(c.t, broken_after);
  EXPECT_GT(c.t, broken_after - 0.01);
  EXPECT_NEAR(c.y[0], std::exp(-c.t), 1e-5);
  EXPECT_EQ(c.out(16), 1);
  EXPECT_EQ(messages().rfind("\n sodint-- at t (=r1) and step size h (=r2), the\n"
                             "       corrector convergence failed repeatedly\n"
                             "       or with abs(h) = hmin\n",
                             0),
            0u);
}

TEST(Integrator, ErrorWeightThatBecomesZero) {
  // y' = -1 from 1 with a purely relative tolerance, in steps of exactly 1/4: y reaches exactly 0
  // at t = 1, and the next step finds a weight of 0.
  LinearOde ode(1);
  ode.s[0] = -1;
  ode_test::current_ode = &ode;
  Call c(1);
  c.tout = 2;
  c.rtol = {1e-3};
  c.atol = {0};
  c.option(5, 0.25);
  c.option(6, 0.25);
  c.run();
  EXPECT_EQ(c.istate, -6) << messages();
  EXPECT_EQ(c.t, 1);
  EXPECT_EQ(c.y[0], 0);
  EXPECT_EQ(messages(),
            "\n sodint-- at t (=r1), ewt(i1) has become r2 .le. 0."
            "\n      in above message,  i1 =         1"
            "\n      in above,  r1 =  0.1000000000000D+01   r2 =  0.0000000000000D+00");
}

TEST(Integrator, WarnsWhenTheStepNoLongerMovesTime) {
  // Near t = 1e16 a step of 0.5 leaves t unchanged; hmax keeps it there until the step limit. The
  // warning comes at most mxhnil times, the last time followed by another.
  LinearOde ode(1);
  ode_test::current_ode = &ode;
  auto run = [](int mxhnil) {
    Call c(1);
    c.t = 1e16;
    c.tout = 1e16 + 64;
    c.option(5, 0.5);
    c.option(6, 0.5);
    c.ioption(6, 14);
    c.ioption(7, mxhnil);
    c.run();
    EXPECT_EQ(c.istate, -1);
  };
  run(3);
  const std::string text = messages();
  EXPECT_EQ(count_of(text, "sodint-- warning..internal t (=r1) and h (=r2) are"), 3);
  EXPECT_EQ(count_of(text, "sodint-- above warning has been issued i1 times."), 1);
  EXPECT_NE(text.find("issued i1 times.\n       it will not be issued again for this problem\n"
                      "      in above message,  i1 =         3"),
            std::string::npos)
      << text;
  EXPECT_EQ(count_of(text, "mxstep (=i1) steps"), 1);
  // Ten warnings by default: more than the 1000 characters the collector keeps.
  run(0);
  EXPECT_EQ(LS0001.mxhnil, 10);
  EXPECT_EQ(std::string(errorMessage).size(), 1000u);
}

}  // namespace
