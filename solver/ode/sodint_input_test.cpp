// The integrator's answers to illegal input: each message of its table, the failures of the
// structure preparation, and the two counters that stop a run going round in circles, all without
// ending the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <set>

#include "ode_test_support.h"

namespace {

using ode_test::Call;
using ode_test::count_of;
using ode_test::LinearOde;
using ode_test::messages;

// A small stiff problem the calls below start from.
struct Problem {
  LinearOde ode{2};
  Problem() {
    ode.at(1, 1) = -1;
    ode.at(2, 1) = 1;
    ode.at(2, 2) = -3;
    ode_test::current_ode = &ode;
  }
};

// A call that has taken a successful step, ready to continue with istate 2 or 3.
Call started(int itask = 1, double tout = 1) {
  Call c(2);
  c.itask = itask;
  c.tout = tout;
  c.run();
  EXPECT_EQ(c.istate, 2) << messages();
  return c;
}

struct IllegalCase {
  const char* what;
  std::function<void(Call&)> set_up;
  const char* first_lines;
};

// Every case returns -3 with y as it was passed in; the messages are compared from their start.
TEST(IllegalInput, EachCheckReturnsItsMessage) {
  Problem problem;
  const std::vector<IllegalCase> cases = {
      {"istate 0", [](Call& c) { c.istate = 0; },
       "\n sodint-- istate (=i1) illegal\n      in above message,  i1 =         0"},
      {"itask 6", [](Call& c) { c.itask = 6; },
       "\n sodint-- itask (=i1) illegal\n      in above message,  i1 =         6"},
      {"istate 2 without a start",
       [](Call& c) {
         c.neq = 0;
         c.run();  // an istate-1 call clears the start
         c.neq = 2;
         c.istate = 2;
       },
       "\n sodint-- istate .gt. 1 but sodint not initialized"},
      {"neq 0", [](Call& c) { c.neq = 0; },
       "\n sodint-- neq (=i1) .lt. 1\n      in above message,  i1 =         0"},
      {"neq grows on istate 3",
       [](Call& c) {
         c = started();
         c.istate = 3;
         c.neq = 3;
         c.y.push_back(1);
       },
       "\n sodint-- istate = 3 and neq increased (i1 to i2)\n"
       "      in above message,  i1 =         2   i2 =         3"},
      {"itol 5", [](Call& c) { c.itol = 5; },
       "\n sodint-- itol (=i1) illegal\n      in above message,  i1 =         5"},
      {"iopt 2", [](Call& c) { c.iopt = 2; },
       "\n sodint-- iopt (=i1) illegal\n      in above message,  i1 =         2"},
      {"mf 131", [](Call& c) { c.mf = 131; },
       "\n sodint-- mf (=i1) illegal\n      in above message,  i1 =       131"},
      {"mf 124", [](Call& c) { c.mf = 124; },
       "\n sodint-- mf (=i1) illegal\n      in above message,  i1 =       124"},
      {"mf 321", [](Call& c) { c.mf = 321; },
       "\n sodint-- mf (=i1) illegal\n      in above message,  i1 =       321"},
      {"seth < 0", [](Call& c) { c.option(8, -1e-3); },
       "\n sodint-- seth (=r1) .lt. 0.0\n      in above message,  r1 = -0.1000000000000D-02"},
      {"maxord < 0", [](Call& c) { c.ioption(5, -1); },
       "\n sodint-- maxord (=i1) .lt. 0\n      in above message,  i1 =        -1"},
      {"mxstep < 0", [](Call& c) { c.ioption(6, -5); },
       "\n sodint-- mxstep (=i1) .lt. 0\n      in above message,  i1 =        -5"},
      {"mxhnil < 0", [](Call& c) { c.ioption(7, -2); },
       "\n sodint-- mxhnil (=i1) .lt. 0\n      in above message,  i1 =        -2"},
      {"h0 against the direction", [](Call& c) { c.option(5, -0.5); },
       "\n sodint-- tout (=r1) behind t (=r2)\n"
       "      in above,  r1 =  0.1000000000000D+01   r2 =  0.0000000000000D+00\n"
       "       integration direction is given by h0 (=r1)\n"
       "      in above message,  r1 = -0.5000000000000D+00"},
      {"hmax < 0", [](Call& c) { c.option(6, -1); },
       "\n sodint-- hmax (=r1) .lt. 0.0\n      in above message,  r1 = -0.1000000000000D+01"},
      {"hmin < 0", [](Call& c) { c.option(7, -1); },
       "\n sodint-- hmin (=r1) .lt. 0.0\n      in above message,  r1 = -0.1000000000000D+01"},
      // 20 reserved + 4n + 10n/2 of matrix space + 6n of history + 3n.
      {"rwork too short", [](Call& c) { c.rwork.resize(50); },
       "\n sodint-- rwork length is insufficient to proceed.\n"
       "         length needed is .ge. lenrw (=i1), exceeds lrw (=i2)\n"
       "      in above message,  i1 =        56   i2 =        50"},
      {"iwork too short", [](Call& c) { c.iwork.resize(29); },
       "\n sodint-- iwork length is insufficient to proceed.\n"
       "         length needed is .ge. leniw (=i1), exceeds liw (=i2)\n"
       "      in above message,  i1 =        30   i2 =        29"},
      {"iwork too short for the given structure",
       [](Call& c) {
         c.mf = 21;
         c.iwork = std::vector<int>(35, 0);
         c.iwork[30] = 1, c.iwork[31] = 3, c.iwork[32] = 4;  // starts: 3 rows, need 30 + 3 + 3
       },
       "\n sodint-- iwork length is insufficient to proceed.\n"
       "         length needed is .ge. leniw (=i1), exceeds liw (=i2)\n"
       "      in above message,  i1 =        36   i2 =        35"},
      {"rtol < 0", [](Call& c) { c.rtol = {-1e-6}; },
       "\n sodint-- rtol(i1) is r1 .lt. 0.0\n      in above message,  i1 =         1\n"
       "      in above message,  r1 = -0.1000000000000D-05"},
      {"atol(2) < 0",
       [](Call& c) {
         c.itol = 2;
         c.atol = {1e-9, -1e-9};
       },
       "\n sodint-- atol(i1) is r1 .lt. 0.0\n      in above message,  i1 =         2\n"
       "      in above message,  r1 = -0.1000000000000D-08"},
      {"zero error weight",
       [](Call& c) {
         c.atol = {0};
         c.y = {1, 0};
       },
       "\n sodint-- ewt(i1) is r1 .le. 0.0\n      in above message,  i1 =         2\n"
       "      in above message,  r1 =  0.0000000000000D+00"},
      {"tout too close",
       [](Call& c) {
         c.t = 1e10;
         c.tout = 1e10 + 1e-6;
       },
       "\n sodint-- tout (=r1) too close to t(=r2) to start integration\n"
       "      in above,  r1 =  0.1000000000000D+11   r2 =  0.1000000000000D+11"},
      {"itask 3 and tout behind the last step",
       [](Call& c) {
         c = started(3, 1);
         c.istate = 2;
         c.tout = -1;
       },
       "\n sodint-- itask = i1 and tout (=r1) behind tcur - hu (= r2)\n"
       "      in above message,  i1 =         3\n"},
      {"tcrit behind tcur",
       [](Call& c) {
         c.itask = 4;
         c.tout = 0.5;
         c.option(1, 0.7);
         c.run();
         c.istate = 2;
         c.option(1, 0.1);
       },
       "\n sodint-- itask = 4 or 5 and tcrit (=r1) behind tcur (=r2)\n      in above,  r1 =  0.1000000000000D+00"},
      {"tcrit behind tout",
       [](Call& c) {
         c.itask = 4;
         c.option(1, 0.5);
       },
       "\n sodint-- itask = 4 or 5 and tcrit (=r1) behind tout (=r2)\n"
       "      in above,  r1 =  0.5000000000000D+00   r2 =  0.1000000000000D+01"},
      {"too much accuracy at the start",
       [](Call& c) {
         c.rtol = {1e-30};
         c.atol = {1e-30};
       },
       "\n sodint-- at start of problem, too much accuracy\n"
       "       requested for precision of machine..  see tolsf (=r1)\n      in above message,  r1 = "},
      {"tout far behind the last step",
       [](Call& c) {
         c = started();
         c.istate = 2;
         c.tout = -5;
       },
       "\n intdy--  t (=r1) illegal\n      in above message,  r1 = -0.5000000000000D+01\n"
       "       t not in interval tcur - hu (= r1) to tcur (=r2)\n"},
  };
  for (const IllegalCase& k : cases) {
    Call c(2);
    k.set_up(c);
    const std::vector<double> y = c.y;
    LS0001.illin = 0;
    c.run();
    EXPECT_EQ(c.istate, -3) << k.what;
    EXPECT_EQ(messages().rfind(k.first_lines, 0), 0u) << k.what << ":\n" << messages();
    EXPECT_EQ(c.y, y) << k.what << ": y as passed in";
  }
}

// A first step that cannot be formed is a tout too close to t, never NaN returned as success: near
// 0 the step formula's w0² underflows, its sum is infinite and the step 0 (the "too close" test
// underflows with it); a derivative whose weighted norm squared overflows does the same; a given
// step that is not finite or below the smallest normal number cannot be taken either.
TEST(IllegalInput, AFirstStepThatCannotBeFormedIsAToutTooCloseToT) {
  Problem problem;
  struct Interval {
    const char* what;
    double t, tout;
    std::function<void(Call&)> set_up;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  const std::vector<Interval> cases = {
      {"0 to 1e-300", 0, 1e-300, nullptr},
      {"0 to 1e-200", 0, 1e-200, nullptr},
      {"0 to 1e-160", 0, 1e-160, nullptr},
      {"0 to the smallest double", 0, 4.9e-324, nullptr},
      {"1e-300 to 1e-300 + 1e-310", 1e-300, 1e-300 + 1e-310, nullptr},
      {"backward, -1e-300 to 0", -1e-300, 0, nullptr},
      {"a derivative of 1e160 against atol 1e-10", 0, 1, [](Call& c) { c.y = {1e160, 0}; }},
      {"given h0 below the smallest normal", 0, 1, [](Call& c) { c.option(5, 1e-310); }},
      {"given h0 infinite", 0, 1, [&](Call& c) { c.option(5, infinity); }},
  };
  for (const Interval& k : cases) {
    Call c(2);
    c.t = k.t;
    c.tout = k.tout;
    if (k.set_up) k.set_up(c);
    const std::vector<double> y = c.y;
    LS0001.illin = 0;
    c.run();
    EXPECT_EQ(c.istate, -3) << k.what << ": " << messages();
    EXPECT_EQ(messages().rfind("\n sodint-- tout (=r1) too close to t(=r2) to start integration\n"
                               "      in above,  r1 = ",
                               0),
              0u)
        << k.what << ":\n"
        << messages();
    EXPECT_EQ(c.y, y) << k.what << ": y as passed in";
    EXPECT_EQ(c.t, k.t) << k.what;
  }
  // Just above where the formula still gives a step, the interval is integrated.
  Call c(2);
  c.tout = 1e-140;
  c.run();
  EXPECT_EQ(c.istate, 2) << messages();
  EXPECT_EQ(c.y, std::vector<double>({1, 1})) << "changes of order 1e-140 vanish against 1";
}

TEST(IllegalInput, TroubleFromInterpolationNamesTheTask) {
  Problem problem;
  Call c = started();
  c.istate = 2;
  c.tout = -5;
  c.run();
  EXPECT_EQ(c.istate, -3);
  EXPECT_NE(messages().find("\n sodint-- trouble from intdy. itask = i1, tout = r1\n"
                            "      in above message,  i1 =         1\n"
                            "      in above message,  r1 = -0.5000000000000D+01"),
            std::string::npos);
}

// Jacobians for the preparation tests: a weight on the diagonal and ones where `on` says.
LinearOde pattern(int n, const std::function<bool(int, int)>& on) {
  LinearOde ode(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) ode.at(i, j) = i == j ? -2.0 * n : (on(i, j) ? 1.0 : 0.0);
  return ode;
}

// At the least lrw a call accepts (20 + the minimum matrix space + (maxord+1)·n + 3n), each step of
// the preparation in turn runs short: the message names it, and gives lrw and a longer length.
TEST(IllegalInput, StructurePreparationShortOfSpace) {
  struct Case {
    const char* step;
    int n, mf, maxord;
    std::function<bool(int, int)> on;
  };
  const std::vector<Case> cases = {
      // 400 rows of a full structure cannot fit the 20n ints left beside two history columns.
      {"prep", 20, 121, 1, [](int, int) { return true; }},
      // 356 rows fit, the column groups after them (4n + 1 ints) do not.
      {"jgroup", 20, 122, 1, [](int i, int j) { return (i + j) % 8 != 0; }},
      // A band of half-width 6: the ordering's graph needs 3n + 4·(edges) ints.
      {"odrv", 24, 121, 5, [](int i, int j) { return std::abs(i - j) <= 6; }},
      // The ordering fits, the fill-in of the factors does not.
      {"cdrv", 24, 121, 5, [](int i, int j) { return (i * 7 + j * 3) % 5 == 0; }},
  };
  for (const Case& k : cases) {
    LinearOde ode = pattern(k.n, k.on);
    ode_test::current_ode = &ode;
    Call c(k.n);
    c.mf = k.mf;
    c.ioption(5, k.maxord);
    const int lwmin = 4 * k.n + (k.mf % 10 == 1 ? 10 : 11) * k.n / 2;
    const int lrw = 20 + lwmin + (k.maxord + 1) * k.n + 3 * k.n;
    c.rwork.assign(lrw, 0.0);
    LS0001.illin = 0;
    c.run();
    EXPECT_EQ(c.istate, -3) << k.step;
    const std::string first = std::string("\n sodint-- rwork length insufficient (for subroutine ") + k.step + ").";
    EXPECT_EQ(messages().rfind(first, 0), 0u) << k.step << messages();
    EXPECT_NE(messages().find("exceeds lrw (=i2)\n      in above message,  i1 =" + std::string(7, ' ') +
                              std::to_string(c.out(17)) + "   i2 =" + std::string(7, ' ') + std::to_string(lrw)),
              std::string::npos)
        << messages();
    EXPECT_GT(c.out(17), lrw) << k.step;
  }
}

// Lengths are counted in 64 bits: with n = 3·10^8 the matrix space 4n + 10n/2 and the history and
// arrays (5+1)n + 3n need 18n + 20 = 5400000020 doubles, more than an int counts, so an lrw of 2·10^9
// is refused with the need given as the largest int. (Counted in ints, the matrix space would wrap
// round to 9n − 2^32 and the need to 1105032724: the call would go on into arrays that hold two
// values.)
TEST(IllegalInput, ANeedPastWhatAnIntCountsIsLackOfStorage) {
  Problem problem;
  Call c(2);
  int neq = 300000000, lrw = 2000000000, liw = static_cast<int>(c.iwork.size());
  errorMessage[0] = '\0';
  sodint(c.f, &neq, c.y.data(), &c.t, &c.tout, &c.itol, c.rtol.data(), c.atol.data(), &c.itask, &c.istate,
         &c.iopt, c.rwork.data(), &lrw, c.iwork.data(), &liw, c.jac, &c.mf);
  EXPECT_EQ(c.istate, -3);
  EXPECT_EQ(messages(),
            "\n sodint-- rwork length is insufficient to proceed."
            "\n         length needed is .ge. lenrw (=i1), exceeds lrw (=i2)"
            "\n      in above message,  i1 =2147483647   i2 =2000000000");
  EXPECT_EQ(c.out(17), 2147483647);
  EXPECT_EQ(c.y, std::vector<double>(2, 1.0));
}

// The length reported is a lower bound; asking again with it, a problem runs after a few rounds.
TEST(IllegalInput, ReportedLengthLeadsToARun) {
  const int n = 24;
  LinearOde ode = pattern(n, [](int i, int j) { return (i * 7 + j * 3) % 5 == 0; });
  ode_test::current_ode = &ode;
  int lrw = 20 + 18 * n;
  int rounds = 0;
  for (;; ++rounds) {
    ASSERT_LT(rounds, 6);
    Call c(n);
    c.rwork.assign(lrw, 0.0);
    c.run();
    if (c.istate == 2) break;
    ASSERT_EQ(c.istate, -3) << messages();
    ASSERT_GT(c.out(17), lrw) << messages();
    lrw = c.out(17);
  }
  EXPECT_GE(rounds, 1);
}

TEST(IllegalInput, DuplicateEntryOfAGivenStructure) {
  LinearOde ode(1);
  ode.at(1, 1) = -1;
  ode_test::current_ode = &ode;
  Call c(1);
  c.mf = 21;
  c.iwork = std::vector<int>(40, 0);
  c.iwork[30] = 1, c.iwork[31] = 3, c.iwork[32] = 1, c.iwork[33] = 1;  // column 1: rows 1, 1
  c.run();
  EXPECT_EQ(c.istate, -3);
  EXPECT_EQ(messages(),
            "\n sodint-- error from cdrv in sparse matrix package"
            "\n       at t (=r1), cdrv returned error flag = i1*neq + i2."
            "\n      in above message,  i1 =         2   i2 =         1"
            "\n      in above message,  r1 =  0.0000000000000D+00"
            "\n         duplicate entry in sparsity structure descriptors");
}

// ---------------------------------------------------------------------------------------------
// Counters that used to end the process.

TEST(Counters, FifthCallWithToutEqualToTReturnsInsteadOfEndingTheProcess) {
  Problem problem;
  Call c(2);
  c.run();  // tout ≠ t: the count starts at 0
  ASSERT_EQ(c.istate, 2);
  c.y = {1, 2};
  c.tout = c.t;
  for (int call = 1; call <= 4; ++call) {
    c.istate = 1;
    c.run();
    EXPECT_EQ(c.istate, 1) << "call " << call;
    EXPECT_EQ(c.y, (std::vector<double>{1, 2}));
    EXPECT_EQ(messages(), "");
  }
  c.istate = 1;
  c.tout = std::numeric_limits<double>::quiet_NaN();  // a NaN counts the same way
  c.run();
  EXPECT_EQ(c.istate, -3);
  EXPECT_EQ(messages(), "\n sodint-- repeated calls with istate = 1 and tout = t (=r1)"
                        "\n      in above message,  r1 =  0.1000000000000D+01"
                        "\n sodint-- run aborted.. apparent infinite loop");
  // The count starts again.
  c.istate = 1;
  c.tout = c.t;
  c.run();
  EXPECT_EQ(c.istate, 1);
}

TEST(Counters, SixthIllegalInputInARowReturnsInsteadOfEndingTheProcess) {
  Problem problem;
  Call ok(2);
  ok.run();  // a successful return resets the count
  ASSERT_EQ(ok.istate, 2);
  Call bad(2);
  bad.rtol = {-1};
  for (int call = 1; call <= 5; ++call) {
    bad.istate = 1;
    bad.run();
    EXPECT_EQ(bad.istate, -3);
    EXPECT_EQ(count_of(messages(), "run aborted"), 0) << "call " << call;
  }
  bad.istate = 1;
  bad.run();
  EXPECT_EQ(bad.istate, -3);
  EXPECT_EQ(messages(), "\n sodint-- rtol(i1) is r1 .lt. 0.0"
                        "\n      in above message,  i1 =         1"
                        "\n      in above message,  r1 = -0.1000000000000D+01"
                        "\n sodint-- repeated occurrences of illegal input"
                        "\n sodint-- run aborted.. apparent infinite loop");
  bad.istate = 1;
  bad.run();
  EXPECT_EQ(count_of(messages(), "run aborted"), 0) << "the count starts again";

  // A success in between resets the count: five more illegal calls pass quietly.
  ok.istate = 1;
  ok.t = 0;
  ok.y = {1, 1};
  ok.run();
  ASSERT_EQ(ok.istate, 2);
  for (int call = 1; call <= 5; ++call) {
    bad.istate = 1;
    bad.run();
    EXPECT_EQ(count_of(messages(), "run aborted"), 0) << "call " << call;
  }
}

}  // namespace
