// The step core's building blocks: method coefficients, error weights, the weighted norm and the
// interpolation of the history.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sodint.h"
#include "step_core.h"

namespace {

// Holds cfode's output as 12 orders of 13 coefficients and 12 orders of 3 test constants, so
// elco[q-1][i] is l_i of order q and tesco[q-1][k-1] is t_k; entries cfode leaves alone stay 0.
struct Tables {
  double elco[12][13] = {};
  double tesco[12][3] = {};
  explicit Tables(int meth) { quav::ode::cfode(meth, &elco[0][0], &tesco[0][0]); }
};

TEST(MethodCoefficients, BackwardDifferentiationMatchesItsTable) {
  // l0 … lq and t1, t2, t3 of orders 1 to 5, from p(x) = (x+1)…(x+q).
  const std::vector<std::vector<double>> l = {{1, 1},
                                              {2. / 3, 1, 1. / 3},
                                              {6. / 11, 1, 6. / 11, 1. / 11},
                                              {12. / 25, 1, 7. / 10, 1. / 5, 1. / 50},
                                              {60. / 137, 1, 225. / 274, 85. / 274, 15. / 274, 1. / 274}};
  const double t[5][3] = {{1, 2, 3}, {1, 9. / 2, 6}, {1. / 2, 22. / 3, 55. / 6}, {1. / 6, 125. / 12, 25. / 2},
                          {1. / 24, 137. / 10, 959. / 60}};
  Tables bdf(2);
  for (int q = 1; q <= 5; ++q) {
    // Only l0 … lq are compared for order q; the t values are larger, hence the looser tolerance
    // on them.
    for (int i = 0; i <= q; ++i) EXPECT_NEAR(bdf.elco[q - 1][i], l[q - 1][i], 1e-15) << "q " << q << " l" << i;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(bdf.tesco[q - 1][k], t[q - 1][k], 1e-13) << "q " << q << " t" << k + 1;
  }
}

TEST(MethodCoefficients, AdamsErrorConstantsArePositive) {
  Tables adams(1);
  // Order 1: l = (1, 1), t1 = 0, t2 = 2.
  EXPECT_EQ(adams.elco[0][0], 1);
  EXPECT_EQ(adams.elco[0][1], 1);
  // Order 1 has no lower order, so its t1 is expected to be 0.
  EXPECT_EQ(adams.tesco[0][0], 0);
  EXPECT_EQ(adams.tesco[0][1], 2);
  // Order 2, p(x) = x+1: l0 = ∫p = 1/2, l2 = 1/2; |∫x·p|/2! = (1/6)/2, so t2 = 12 (the trapezoidal
  // rule's error constant 1/12).
  EXPECT_NEAR(adams.elco[1][0], 0.5, 1e-15);
  EXPECT_NEAR(adams.elco[1][2], 0.5, 1e-15);
  EXPECT_NEAR(adams.tesco[1][1], 12, 1e-12);
  // Order 3, p(x) = 2 + 3x + x²: ∫p = 5/6, l0 = 5/12, l2 = 3/4, l3 = 1/6; |∫x·p| = 1/4, t2 = 24.
  EXPECT_NEAR(adams.elco[2][0], 5. / 12, 1e-15);
  EXPECT_NEAR(adams.elco[2][2], 0.75, 1e-15);
  EXPECT_NEAR(adams.elco[2][3], 1. / 6, 1e-15);
  EXPECT_NEAR(adams.tesco[2][1], 24, 1e-12);
  EXPECT_NEAR(adams.tesco[1][2], 24, 1e-12) << "t3(2) = t2(3)";
  EXPECT_NEAR(adams.tesco[2][0], 12.0 / 2 / 3, 1e-12) << "t1(3) = t2(2)/(2!·3)";
  for (int q = 1; q <= 12; ++q) {
    EXPECT_GT(adams.tesco[q - 1][1], 0) << "t2 of order " << q;
    EXPECT_EQ(adams.elco[q - 1][1], 1);
  }
  // By the rule t3(q) = t2(q+1), order 12, the highest, has no t3 to take and is expected to be 0.
  EXPECT_EQ(adams.tesco[11][2], 0);
}

TEST(ErrorWeights, TakeScalarsOrArraysByItol) {
  const double rtol[2] = {0.1, 0.2}, atol[2] = {1, 2}, y[2] = {-10, 20};
  const struct {
    int itol;
    double w1, w2;
  } cases[] = {{1, 2, 3}, {2, 2, 4}, {3, 2, 5}, {4, 2, 6}, {5, 2, 3}, {0, 2, 3}};
  for (const auto& c : cases) {
    double ewt[2];
    quav::ode::ewset(2, c.itol, rtol, atol, y, ewt);
    EXPECT_DOUBLE_EQ(ewt[0], c.w1) << "itol " << c.itol;
    EXPECT_DOUBLE_EQ(ewt[1], c.w2) << "itol " << c.itol;
  }
}

TEST(WeightedNorm, IsTheRootMeanSquareOfTheWeightedValues) {
  const double v[3] = {1, -2, 2}, w[3] = {2, 1, 0.5}, zero[3] = {0, 0, 0};
  // The weighted values are 2, −2 and 1, so their squares sum to 4+4+1 over n = 3.
  EXPECT_DOUBLE_EQ(quav::ode::vnorm(3, v, w), std::sqrt((4 + 4 + 1) / 3.0));
  EXPECT_EQ(quav::ode::vnorm(3, zero, w), 0);
}

// The history of y(t) = a + b·τ + c·τ² + d·τ³, τ = t − tn, for two components: z0 = y(tn),
// z1 = h·y', z2 = h²·y''/2, z3 = h³·y'''/6.
struct CubicHistory {
  // The third slot of each history column is padding that intdy must skip by striding with nyh.
  static constexpr int n = 2, nyh = 3;  // a history row longer than n
  double a[n] = {1, -2}, b[n] = {0.5, 3}, c[n] = {-1, 0.25}, d[n] = {2, -0.5};
  // Four columns z0 … z3, prefilled with 99 so that a read of the padding would spoil the results.
  std::vector<double> yh = std::vector<double>(nyh * 4, 99.0);
  CubicHistory(double tn, double h, double hu) {
    // intdy's order, current time and step sizes come from the shared LS0001 block, so it is reset
    // and refilled per fixture.
    LS0001 = {};
    LS0001.n = n;
    LS0001.nq = 3;
    LS0001.tn = tn;
    LS0001.h = h;
    LS0001.hu = hu;
    LS0001.uround = 2.220446049250313e-16;
    for (int i = 0; i < n; ++i) {
      yh[0 * nyh + i] = a[i];
      // z_j is h^j times the j-th Taylor coefficient, e.g. z2 = h²·c because c = y''/2.
      yh[1 * nyh + i] = h * b[i];
      yh[2 * nyh + i] = h * h * c[i];
      yh[3 * nyh + i] = h * h * h * d[i];
    }
  }
  // The exact k-th derivative in τ, used as the reference for intdy.
  double value(int k, int i, double tau) const {
    switch (k) {
      case 0: return a[i] + b[i] * tau + c[i] * tau * tau + d[i] * tau * tau * tau;
      case 1: return b[i] + 2 * c[i] * tau + 3 * d[i] * tau * tau;
      case 2: return 2 * c[i] + 6 * d[i] * tau;
      default: return 6 * d[i];
    }
  }
};

TEST(Interpolation, GivesTheDerivativesOfTheHistoryPolynomial) {
  for (double h : {0.5, -0.5}) {  // the last step ran forward or backward
    const double tn = 2.0;
    CubicHistory hist(tn, h, h);
    // τ = 0 and τ = −h are the two ends of the last step, tn − hu to tn, and −0.3h lies inside;
    // with h = −0.5 the step runs from 2.5 down to 2.
    for (double tau : {0.0, -0.3 * h, -h}) {
      for (int k = 0; k <= 3; ++k) {
        double dky[2];
        // Starts non-zero so the test sees intdy set it to 0.
        int iflag = 7;
        quav::ode::intdy(tn + tau, k, hist.yh.data(), CubicHistory::nyh, dky, iflag);
        ASSERT_EQ(iflag, 0);
        for (int i = 0; i < 2; ++i)
          EXPECT_NEAR(dky[i], hist.value(k, i, tau), 1e-13) << "h " << h << " tau " << tau << " k " << k;
      }
    }
    // At tn with k = 0: z0 itself.
    double dky[2];
    int iflag = 7;
    quav::ode::intdy(tn, 0, hist.yh.data(), CubicHistory::nyh, dky, iflag);
    // At τ = 0 with k = 0 the result must be z0 exactly, not merely close.
    EXPECT_EQ(dky[0], hist.a[0]);
    EXPECT_EQ(dky[1], hist.a[1]);
  }
}

TEST(Interpolation, RefusesAnOrderOrTimeOutsideTheHistory) {
  CubicHistory hist(2.0, 0.5, 0.5);
  double dky[2] = {5, 5};
  int iflag = 0;
  errorMessage[0] = '\0';
  // k = 4 is beyond the history's order nq = 3, so iflag must be −1.
  quav::ode::intdy(2.0, 4, hist.yh.data(), CubicHistory::nyh, dky, iflag);
  EXPECT_EQ(iflag, -1);
  EXPECT_EQ(std::string(errorMessage),
            "\n intdy--  k (=i1) illegal"
            "\n      in above message,  i1 =         4");
  errorMessage[0] = '\0';
  // t = 2.1 lies beyond tn = 2 of the interval 1.5 to 2, so iflag must be −2.
  quav::ode::intdy(2.1, 0, hist.yh.data(), CubicHistory::nyh, dky, iflag);
  EXPECT_EQ(iflag, -2);
  EXPECT_EQ(std::string(errorMessage),
            "\n intdy--  t (=r1) illegal"
            "\n      in above message,  r1 =  0.2100000000000D+01"
            "\n       t not in interval tcur - hu (= r1) to tcur (=r2)"
            "\n      in above,  r1 =  0.1500000000000D+01   r2 =  0.2000000000000D+01");
  // A refused call leaves dky as it was.
  EXPECT_EQ(dky[0], 5) << "nothing written";
}

}  // namespace
