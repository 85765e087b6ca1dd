// The benchmark of quav_solver on synthetic compartment networks: builds the host's Jacobian and
// source through the bridge's own entry points, then times a steady-state solve, one SOR sweep
// against a plain sparse product over the same matrix, and 100 dynamic intervals over a year from
// y = 0, and prints where the time goes, the factorisation's operation count, the peak memory and
// the mass balance. One size per run; bench/quav_solver runs the three sizes and compares them.
//
//   quav_solver_bench <compartments> [intervals]
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compartment_network.h"
#include "jacSources/host_handles.h"
#include "jacSources/sor_sweeps.h"
#include "jacSources/steady_state.h"
#include "jacSources/work_objects.h"
#include "linalg/errhandl.h"
#include "linalg/itersolv.h"
#include "linalg/rtc.h"
#include "ode/sodint_c_solve.h"
#include "ode/sodint_c_state.h"
#include "ode/solver_profile.h"

namespace {

using Clock = std::chrono::steady_clock;
using quav_bench::CompartmentNetwork;

// One year in days: the dynamic run covers [0, Year], and the daily sources times Year give the
// mass emitted over it.
constexpr double Year = 365.0;           // days
// Passed to initializeProblem in the order absolute, then relative.
constexpr double RelativeTolerance = 1e-4, AbsoluteTolerance = 1e-12;
constexpr double SteadyAccuracy = 1e-10;  // relative residual of the steady-state solve
// Upper bound on sweeps handed to solveSteadyState; the sweeps it actually made are read back with
// GetLastNoIter.
constexpr int SteadyMaxSweeps = 1000000;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Peak resident set size of this process, treated as kilobytes as Linux reports it; main divides
// by 1024 to print megabytes.
long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Prints the failed step and exits with status 1, so no caller ever continues past a failure. A
// pending linear-algebra error replaces the bridge's own text, since its text is the more specific
// one.
[[noreturn]] void fail(const std::string& what, const quav_bridge::BridgeStatus& status) {
  std::string text = status.text();
  if (status.linearAlgebraErrorPending()) text = LAExceptionText(LAResult());
  std::fprintf(stderr, "quav_solver_bench: %s failed: %s\n", what.c_str(), text.c_str());
  std::exit(1);
}

// Unwraps a bridge result: the value is returned only when the status did not fail; otherwise fail
// exits.
template <class T>
T value(const quav_bridge::BridgeResult<T>& result, const std::string& what) {
  if (result.status.failed()) fail(what, result.status);
  return result.value;
}

void check(const quav_bridge::BridgeStatus& status, const std::string& what) {
  if (status.failed()) fail(what, status);
}

// The host's Jacobian and source, built as the framework builds them: column lengths, rows, then
// values by row.
struct HostObjects {
  // Handles returned by the bridge's createMatrix and createVector, later passed to the solvers
  // and released at the end of main.
  int64_t jacobian, source;
};

// Compartment c is column c. For each column its length is set first, then the row of each entry
// by position, and only then the values, addressed by (column, row). The compartment's source is
// set in the same pass.
HostObjects buildHostObjects(const CompartmentNetwork& net) {
  const int64_t n = net.compartments;
  HostObjects h{value(quav_bridge::createMatrix(n), "createMatrix"), value(quav_bridge::createVector(n), "createVector")};
  for (int64_t c = 0; c < n; ++c) {
    const auto& column = net.jacobian[static_cast<size_t>(c)];
    check(quav_bridge::setColumnLength(h.jacobian, c, static_cast<int64_t>(column.size())), "setColumnLength");
    for (size_t e = 0; e < column.size(); ++e)
      check(quav_bridge::setEntryRow(h.jacobian, c, static_cast<int64_t>(e), column[e].row), "setEntryRow");
    for (const auto& entry : column) check(quav_bridge::setMatrixValue(h.jacobian, c, entry.row, entry.value), "setMatrixValue");
    check(quav_bridge::setSourceValue(h.source, c, net.source[static_cast<size_t>(c)]), "setSourceValue");
  }
  return h;
}

// ---------------------------------------------------------------------------------------------
// One SOR sweep against a plain product, over the steady-state solve's reduced matrix (every
// compartment but the loss compartment, which has no diagonal).

struct SweepTiming {
  double sweep, operatorSweep, product;  // seconds each, the best of several rounds
  int sweeps;
  bool sameIterates;
};

SweepTiming timeSweeps(const CompartmentNetwork& net, int64_t entries) {
  // The reduced system drops the last compartment, the loss compartment. Its 1-based columns 1..n
  // hold compartments 0..n-1, so column c reads net.jacobian[c - 1] and each row is shifted by
  // one.
  const LAIndex n = net.compartments - 1;
  quav_bridge::WorkMatrix A("reduced jacobian", n);
  quav_bridge::WorkVector b("reduced source vector", n);
  for (LAIndex c = 1; c <= n; ++c) {
    const auto& column = net.jacobian[static_cast<size_t>(c - 1)];
    LAIndex kept = 0;
    // The column length must be known before its entries are stored, so the entries that point
    // into the loss compartment are counted out first.
    for (const auto& e : column) kept += e.row < n ? 1 : 0;
    Q_SetLen(A.get(), c, kept);
    LAIndex j = 0;
    for (const auto& e : column)
      if (e.row < n) Q_SetEntry(A.get(), c, j++, e.row + 1, e.value);
    // Steady state means A·x + s = 0, so the right-hand side is minus the source.
    V_SetCmp(b.get(), c, -net.source[static_cast<size_t>(c - 1)]);
  }
  // Best times start at 1e300 so the first round always replaces them. Sweeps are about 5e7 entry
  // visits per timing, but at least 100: 100000 entries give 500 sweeps, and 1000000 entries give
  // 50, raised to 100.
  SweepTiming timing{1e300, 1e300, 1e300, std::max(100, static_cast<int>(5e7 / static_cast<double>(entries))), true};
  std::vector<double> y(static_cast<size_t>(n) + 1);
  double checksum = 0;
  SetRTCAccuracy(0.0);  // no residual passes: every run makes exactly `sweeps` updates
  // Five rounds, keeping the fastest per-sweep time of each kind to damp noise.
  for (int round = 0; round < 5; ++round) {
    // Fresh zero vectors each round, so both sweep forms start from the same iterate and their
    // results can be compared exactly.
    quav_bridge::WorkVector x1("x", n), x2("x", n);
    V_SetAllCmp(x1.get(), 0.0);
    V_SetAllCmp(x2.get(), 0.0);
    Clock::time_point start = Clock::now();
    // Both forms use relaxation factor 1.0, so each sweep is a Gauss-Seidel sweep over the same
    // matrix and right-hand side.
    quav_bridge::SORForwSweeps(A.get(), x1.get(), b.get(), timing.sweeps, 1.0);
    timing.sweep = std::min(timing.sweep, seconds(start) / timing.sweeps);
    start = Clock::now();
    SORForwIter(A.get(), x2.get(), b.get(), timing.sweeps, nullptr, 1.0);
    timing.operatorSweep = std::min(timing.operatorSweep, seconds(start) / timing.sweeps);
    // Exact == on every component. Once any round differs, sameIterates stays false.
    for (LAIndex i = 1; i <= n; ++i) timing.sameIterates = timing.sameIterates && x1.get()->Cmp[i] == x2.get()->Cmp[i];
    // The plain product y = A·x over the same storage.
    const double* x = x1.get()->Cmp;
    const QMatrix* q = A.get();
    start = Clock::now();
    // A column-wise scatter, y[Pos] += Val·x[c], visiting each stored entry once, as one sweep
    // does. y has n + 1 slots because Pos is 1-based.
    for (int k = 0; k < timing.sweeps; ++k) {
      std::fill(y.begin(), y.end(), 0.0);
      for (LAIndex c = 1; c <= n; ++c) {
        const MatrixEntry* line = q->El[c];
        const double xc = x[c];
        for (LAIndex e = 0, len = q->Len[c]; e < len; ++e) y[line[e].Pos] += line[e].Val * xc;
      }
      // Accumulates one component of each product, cycling through 1..n, so the product's result
      // is used; it is printed only if it is not finite.
      checksum += y[static_cast<size_t>(1 + k % n)];
    }
    timing.product = std::min(timing.product, seconds(start) / timing.sweeps);
  }
  // The library's error state is checked once, after all rounds.
  if (LAResult() != 0) fail("SOR sweeps", quav_bridge::BridgeStatus::linearAlgebraError());
  if (!std::isfinite(checksum)) std::printf("(checksum %g)\n", checksum);
  return timing;
}

// Bytes of [data, data + bytes) that are resident (pages ever touched stay resident here: the
// benchmark's memory is never short).
double residentBytes(const void* data, std::size_t bytes) {
  // The start is rounded down to a page boundary, and the count covers the last byte rounded up.
  // Page 4096, data at 5000, 10000 bytes: first = 4096 and pages = (15000 - 4096 + 4095) / 4096 =
  // 3, covering 4096..16383.
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(data) / page * page;
  const std::size_t pages = (reinterpret_cast<std::uintptr_t>(data) + bytes - first + page - 1) / page;
  std::vector<unsigned char> resident(pages);
  // mincore fills one byte per page, whose lowest bit means resident. A failure returns -1, which
  // is printed as a negative size.
  if (mincore(reinterpret_cast<void*>(first), pages * page, resident.data()) != 0) return -1;
  std::size_t count = 0;
  for (unsigned char r : resident) count += r & 1;
  return static_cast<double>(count * page);
}

// A fingerprint of the values' bits, to show that a change of the code left every result the same.
unsigned long long fingerprint(const std::vector<double>& v) {
  // 64-bit FNV-1a over each double's eight bytes, lowest byte first: equal fingerprints mean
  // bitwise-identical vectors, order included.
  unsigned long long h = 1469598103934665603ull;
  for (double x : v) {
    unsigned long long bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int b = 0; b < 8; ++b) h = (h ^ ((bits >> (8 * b)) & 0xff)) * 1099511628211ull;
  }
  return h;
}

// ---------------------------------------------------------------------------------------------
// Sums without losing digits to the spread of magnitudes.

long double sum(const std::vector<double>& v) {
  // Kahan compensated summation in long double: compensation carries the low-order part lost when
  // a small value is added to a large total.
  long double total = 0, compensation = 0;
  for (double x : v) {
    const long double y = x - compensation, t = total + y;
    compensation = (t - total) - y;
    total = t;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, which also lands in the usage message. Ten
  // compartments is the least that yields one cell.
  if (argc < 2 || std::atoi(argv[1]) < 10) {
    std::fprintf(stderr, "usage: quav_solver_bench <compartments, at least 10> [intervals]\n");
    return 2;
  }
  // Whole cells only: 105 compartments give 10 cells, which buildNetwork turns into 101
  // compartments, the loss compartment included.
  const int cells = std::atoi(argv[1]) / quav_bench::MediaPerCell;
  const int intervals = argc > 2 ? std::atoi(argv[2]) : 100;

  // The build time covers both the network and its copy into the bridge's objects.
  Clock::time_point start = Clock::now();
  CompartmentNetwork net = quav_bench::buildNetwork(cells);
  const int neq = net.compartments;
  const int64_t entries = net.entries();
  HostObjects host = buildHostObjects(net);
  const double buildSeconds = seconds(start);
  std::printf("network: %d x %d cells, %d compartments and the loss compartment, %lld entries (%.2f per column)\n",
              net.rows, net.columns, neq - 1, static_cast<long long>(entries), static_cast<double>(entries) / neq);
  std::printf("  built through the bridge in %.3f s\n", buildSeconds);

  // ---- steady state ---------------------------------------------------------------------------
  quav_bridge::SteadyStateSolution steady;
  start = Clock::now();
  // Accuracy, sweep limit, relaxation factor 1.0 and size neq. The sweep count and residual are
  // read right after, before timeSweeps runs SORForwIter through the same library.
  check(quav_bridge::solveSteadyState(host.jacobian, host.source, SteadyAccuracy, SteadyMaxSweeps, 1.0, neq, steady),
        "steady-state solve");
  const double steadySeconds = seconds(start);
  const int steadySweeps = GetLastNoIter();
  const double steadyAccuracy = GetLastAccuracy();
  std::printf("steady state: %.3f s, %d sweeps, relative residual %.2e (asked %.0e), %lld compartments kept\n",
              steadySeconds, steadySweeps, steadyAccuracy, SteadyAccuracy, static_cast<long long>(steady.kept));
  // Taken before the sweep timing and the dynamic run, to separate the steady state's peak from
  // the later one.
  const long steadyPeak = peakKilobytes();

  SweepTiming sweep = timeSweeps(net, entries);
  std::printf("  one sweep %.1f us, plain product %.1f us: ratio %.2f (target <= 1.5); operator form %.1f us (%.2f);"
              " iterates %s after %d sweeps\n",
              sweep.sweep * 1e6, sweep.product * 1e6, sweep.sweep / sweep.product, sweep.operatorSweep * 1e6,
              sweep.operatorSweep / sweep.product, sweep.sameIterates ? "identical" : "DIFFERENT", sweep.sweeps);

  // ---- dynamic intervals ----------------------------------------------------------------------
  const int64_t problem = value(quav_dynamic::initializeProblem(neq, entries, AbsoluteTolerance, RelativeTolerance, 0,
                                                                host.jacobian, host.source),
                                "initialize");
  // Any handle that is not positive is treated as a failed initialisation.
  if (problem <= 0) {
    std::fprintf(stderr, "quav_solver_bench: initialize returned %lld\n", static_cast<long long>(problem));
    return 1;
  }
  quav_bridge::BridgeStatus status;
  // The live SolverState is read after each interval for its iwork counters and, at the end, for
  // its work array.
  SolverState* state = quav_dynamic::liveState(problem, "bench", status);
  // Every compartment starts at zero mass. solveInterval advances y in place, so each interval
  // starts where the last one ended.
  std::vector<double> y(static_cast<size_t>(neq), 0.0);
  const quav::ode::SolverProfile before = quav::ode::solverProfile();
  long long steps = 0, rhs = 0, jacobians = 0, factorisations = 0;
  start = Clock::now();
  for (int k = 1; k <= intervals; ++k) {
    // With 100 intervals, interval 1 runs from 0 to 3.65 days and interval 100 from 361.35 to 365.
    const double t = Year * (k - 1) / intervals, tout = Year * k / intervals;
    quav_dynamic::IntervalOutcome o = quav_dynamic::solveInterval(problem, t, tout, y.data(), neq);
    // Any result other than 2 is treated as a failure of that interval.
    if (o.status.failed() || o.result != 2) fail("interval " + std::to_string(k), o.status);
    // The counters are summed as read after each call.
    steps += state->iwork[10];
    rhs += state->iwork[11];
    jacobians += state->iwork[12];
    factorisations += state->iwork[20];
  }
  const double dynamicSeconds = seconds(start);
  const quav::ode::SolverProfile after = quav::ode::solverProfile();
  // How much a profile field grew during the dynamic run, taken through a pointer to member.
  auto spent = [&](double quav::ode::SolverProfile::*field) { return after.*field - before.*field; };
  const double numeric = spent(&quav::ode::SolverProfile::numeric);
  const double flops = spent(&quav::ode::SolverProfile::flops);
  // The sum of every profiled phase; the rest of dynamicSeconds is reported below as vector work
  // and the rest.
  const double measured = spent(&quav::ode::SolverProfile::structure) + spent(&quav::ode::SolverProfile::ordering) +
                          spent(&quav::ode::SolverProfile::symbolic) + spent(&quav::ode::SolverProfile::jacobian) +
                          numeric + spent(&quav::ode::SolverProfile::solves) + spent(&quav::ode::SolverProfile::rhs);
  // The loss compartment is part of y, so what the compartments hold plus what was lost should
  // equal everything emitted over the year.
  const long double emitted = sum(net.source) * Year;
  const long double held = sum(y);
  const double balance = static_cast<double>(std::fabs(held - emitted) / emitted);
  const int orderings = static_cast<int>(after.orderings - before.orderings);

  std::printf("dynamic: %d intervals over %.0f days from y = 0 (rtol %.0e, atol %.0e): %.3f s\n", intervals, Year,
              RelativeTolerance, AbsoluteTolerance, dynamicSeconds);
  std::printf("  steps %lld, right-hand sides %lld, Jacobian evaluations %lld, factorisations %lld, orderings %d\n",
              steps, rhs, jacobians, factorisations, orderings);
  std::printf("  structure: %d non-zeros, factors %d + %d off the diagonal; %.4g flops per factorisation\n",
              state->iwork[18], state->iwork[24], state->iwork[25], after.flopsPerFactorisation);
  // Mflop/s is the factorisation's flops divided by its seconds, divided by 1e6.
  std::printf("  numeric factorisation %.3f s (%.1f Mflop/s); outside it %.3f s:\n", numeric, flops / numeric / 1e6,
              dynamicSeconds - numeric);
  std::printf("    right-hand sides %.3f, Jacobian evaluations %.3f, solves %.3f, structure %.3f, ordering %.3f,"
              " symbolic %.3f, vector work and the rest %.3f\n",
              spent(&quav::ode::SolverProfile::rhs), spent(&quav::ode::SolverProfile::jacobian),
              spent(&quav::ode::SolverProfile::solves), spent(&quav::ode::SolverProfile::structure),
              spent(&quav::ode::SolverProfile::ordering), spent(&quav::ode::SolverProfile::symbolic),
              dynamicSeconds - measured);
  std::printf("  mass: emitted %.10Lg, held plus lost %.10Lg, relative difference %.2e (target <= 1e-12)\n", emitted,
              held, balance);
  // The steady-state masses are copied into a vector only so that the same fingerprint function
  // applies to them.
  std::printf("  fingerprint of the masses at the end: %016llx (steady state %016llx)\n", fingerprint(y),
              fingerprint(std::vector<double>(steady.masses.data(), steady.masses.data() + steady.masses.size())));
  const long peak = peakKilobytes();
  // lrw counts doubles. The resident-page count shows how much of the allocated work array the run
  // ever touched.
  const double workBytes = static_cast<double>(state->lrw) * sizeof(double);
  const double touched = residentBytes(state->rwork, static_cast<std::size_t>(workBytes));
  std::printf("peak memory: %.1f MB (%.1f MB after the steady state); the work array: %.1f MB allocated, %.1f MB"
              " ever touched\n",
              peak / 1024.0, steadyPeak / 1024.0, workBytes / 1048576.0, touched / 1048576.0);

  // One line for bench/quav_solver to compare the sizes.
  std::printf("RESULT compartments=%d entries=%lld steady_s=%.6f sweeps=%d accuracy=%.3e sweep_us=%.4f product_us=%.4f"
              " operator_us=%.4f same_iterates=%d dynamic_s=%.6f numeric_s=%.6f outside_s=%.6f flops=%.6e"
              " flops_per_factorisation=%.6e steps=%lld rhs=%lld jacobians=%lld factorisations=%lld orderings=%d"
              " rhs_s=%.6f jacobian_s=%.6f solves_s=%.6f structure_s=%.6f ordering_s=%.6f symbolic_s=%.6f"
              " balance=%.3e peak_mb=%.1f work_mb=%.1f touched_mb=%.1f\n",
              neq, static_cast<long long>(entries), steadySeconds, steadySweeps, steadyAccuracy, sweep.sweep * 1e6,
              sweep.product * 1e6, sweep.operatorSweep * 1e6, sweep.sameIterates ? 1 : 0, dynamicSeconds, numeric,
              dynamicSeconds - numeric, flops, after.flopsPerFactorisation, steps, rhs, jacobians, factorisations,
              orderings, spent(&quav::ode::SolverProfile::rhs), spent(&quav::ode::SolverProfile::jacobian),
              spent(&quav::ode::SolverProfile::solves), spent(&quav::ode::SolverProfile::structure),
              spent(&quav::ode::SolverProfile::ordering), spent(&quav::ode::SolverProfile::symbolic), balance,
              peak / 1024.0, workBytes / 1048576.0, touched / 1048576.0);
  // The dynamic problem was initialised with the host matrix and vector, so it is cleaned up
  // before they are released.
  check(quav_dynamic::cleanupProblem(problem), "c_cleanup");
  check(quav_bridge::releaseMatrix(host.jacobian), "releaseMatrix");
  check(quav_bridge::releaseVector(host.source), "releaseVector");
  // A mass balance worse than 1e-12 fails the run even though every solve succeeded, so
  // bench/quav_solver sees it as a nonzero exit status.
  return balance <= 1e-12 ? 0 : 1;
}
