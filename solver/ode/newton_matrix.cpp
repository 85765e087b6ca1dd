// The Newton matrix P = I − h·l0·J of the corrector: formed from the sparse Jacobian (by jac, or by
// differences of f over column groups) or rebuilt by scaling the last one, then factored by the
// sparse solver (prjs); solved with (slss). Iteration kind 3 keeps a diagonal estimate instead.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "solver_profile.h"
#include "sparse_lu.h"
#include "step_core.h"
#include "structure_hints.h"

namespace quav::ode {
namespace {

// The diagonal estimate of P from one extra evaluation of f.
void form_diagonal(int* neq, double* y, const double* yh, int nyh, const double* ewt,
                   const double* savf, double* wk, sodint_f f) {
  auto& ls = LS0001;
  const int n = ls.n;
  const double hl0 = ls.h * ls.el0;
  ls.jcur = 1;
  ++ls.nje;
  wk[1] = hl0;
  ls.ierpj = 0;
  const double* z1 = yh + nyh;
  const double r = ls.el0 * 0.1;
  for (int i = 0; i < n; ++i) y[i] += r * (ls.h * savf[i] - z1[i]);
  double tn = ls.tn;
  double* diagonal = wk + 2;
  f(neq, &tn, y, diagonal);
  ++ls.nfe;
  for (int i = 0; i < n; ++i) {
    const double r0 = ls.h * savf[i] - z1[i];
    const double di = 0.1 * r0 - ls.h * (diagonal[i] - savf[i]);
    diagonal[i] = 1;
    if (std::fabs(r0) < ls.uround / ewt[i]) continue;
    if (di == 0) {
      ls.ierpj = 2;
      return;
    }
    diagonal[i] = 0.1 * r0 / di;
  }
}

}  // namespace

void prjs(int* neq, double* y, const double* yh, int nyh, const double* ewt, double* ftem,
          const double* savf, double* wk, IntView iwk, sodint_f f, sodint_jac jac) {
  auto& ls = LS0001;
  auto& ss = LSS001;
  if (ls.miter == 3) return form_diagonal(neq, y, yh, nyh, ewt, savf, wk, f);
  const int n = ls.n;
  const double hl0 = ls.h * ls.el0;
  const double con = -hl0;
  const IntView ian = iwk.from(ss.ipian), jan = iwk.from(ss.ipjan);
  double* p = wk + ss.iba;  // p[k-1]: the entry of P at position k of the row list
  double tn = ls.tn;

  // The Jacobian is re-used unless it is old, the corrector failed with h·l0 nearly unchanged, or
  // the whole step failed to converge; and there is nothing to re-use before the first
  // factorisation of the structure prepared last (con0 = 0).
  bool fresh = ls.nst == 0 || ss.con0 == 0 || ls.nst >= ss.nslj + ss.msbj ||
               (ls.icf == 1 && std::fabs(ls.rc - 1) < ss.ccmxj) || ls.icf == 2;
  if (!fresh) {
    ls.jcur = 0;
    const double rcon = con / ss.con0;
    if (std::fabs(con) / ss.conmin > ss.rbig && ss.iplost == 1) {
      fresh = true;  // diagonal values were lost to cancellation and h·l0 grew too much since
    } else {
      for (int j = 1; j <= n; ++j) {
        for (int k = ian(j); k < ian(j + 1); ++k) {
          const bool diagonal = jan(k) == j;
          double pij = p[k - 1];
          if (diagonal) {
            pij -= 1;
            if (std::fabs(pij) < ss.psmall) {
              ss.iplost = 1;
              ss.conmin = std::min(std::fabs(ss.con0), ss.conmin);
            }
          }
          pij *= rcon;
          if (diagonal) pij += 1;
          p[k - 1] = pij;
        }
      }
    }
  }
  if (fresh) {
    ProfileTimer timer(solverProfile().jacobian);
    ls.jcur = 1;
    ++ls.nje;
    ss.nslj = ls.nst;
    ss.iplost = 0;
    ss.conmin = std::fabs(con);
    const ColumnRows* known = structureHints().rows;
    if (ls.miter == 1 && known != nullptr && known->n == n) {
      // jac writes only the rows the caller listed: those are zeroed again once read, so the
      // column array is all zero at every call and an evaluation costs O(non-zeros).
      std::fill(ftem, ftem + n, 0.0);
      for (int j = 1; j <= n; ++j) {
        int column = j;
        jac(neq, &tn, y, &column, ian.raw(), jan.raw(), ftem);
        for (int k = ian(j); k < ian(j + 1); ++k) {
          const int i = jan(k);
          p[k - 1] = ftem[i - 1] * con + (i == j ? 1 : 0);
        }
        for (std::int64_t k = known->start[j - 1]; k < known->start[j]; ++k) {
          const int i = known->rows[k];
          if (i >= 1 && i <= n) ftem[i - 1] = 0;
        }
      }
    } else if (ls.miter == 1) {
      for (int j = 1; j <= n; ++j) {
        std::fill(ftem, ftem + n, 0.0);
        int column = j;
        jac(neq, &tn, y, &column, ian.raw(), jan.raw(), ftem);
        for (int k = ian(j); k < ian(j + 1); ++k) {
          const int i = jan(k);
          p[k - 1] = ftem[i - 1] * con + (i == j ? 1 : 0);
        }
      }
    } else {
      // Differences of f, one evaluation per group of columns that share no row.
      const IntView igp = iwk.from(ss.ipigp), jgp = iwk.from(ss.ipjgp);
      double r0 = 1000 * std::fabs(ls.h) * ls.uround * n * vnorm(n, savf, ewt);
      if (r0 == 0) r0 = 1;
      const double srur = wk[0];
      auto increment = [&](int j) { return std::max(srur * std::fabs(y[j - 1]), r0 / ewt[j - 1]); };
      for (int g = 1; g <= ss.ngp; ++g) {
        const int jmin = igp(g), jmax = igp(g + 1) - 1;
        for (int m = jmin; m <= jmax; ++m) {
          const int j = jgp(m);
          y[j - 1] += increment(j);
        }
        f(neq, &tn, y, ftem);
        for (int m = jmin; m <= jmax; ++m) {
          const int j = jgp(m);
          y[j - 1] = yh[j - 1];
          const double fac = -hl0 / increment(j);
          for (int k = ian(j); k < ian(j + 1); ++k) {
            const int i = jan(k);
            p[k - 1] = (ftem[i - 1] - savf[i - 1]) * fac + (i == j ? 1 : 0);
          }
        }
      }
      ls.nfe += ss.ngp;
    }
  }

  ++ss.nlu;
  ss.con0 = con;
  ls.ierpj = 0;
  std::fill(ftem, ftem + n, 0.0);
  {
    SolverProfile& profile = solverProfile();
    ProfileTimer timer(profile.numeric);
    ++profile.factorisations;
    profile.flops += profile.flopsPerFactorisation;
    cdrv(n, iwk.from(ss.ipr), iwk.from(ss.ipc), iwk.from(ss.ipic), ian, jan, p, ftem, ftem, ss.nsp,
         iwk.from(ss.ipisp), wk + (ss.iprsp - 1), ss.iesp, 2, ss.iys);
  }
  if (ss.iys == 0) return;
  const int kind = (ss.iys - 1) / n;
  ls.ierpj = kind == 8 ? 1 : kind == 10 ? -1 : -2;
}

void slss(double* wk, IntView iwk, double* x, double* /*tem*/) {
  auto& ls = LS0001;
  auto& ss = LSS001;
  const int n = ls.n;
  ls.iersl = 0;
  if (ls.miter != 3) {
    // P is held by columns, so the solver holds Pᵀ and solves with its transpose.
    SolverProfile& profile = solverProfile();
    ProfileTimer timer(profile.solves);
    ++profile.solveCount;
    cdrv(n, iwk.from(ss.ipr), iwk.from(ss.ipc), iwk.from(ss.ipic), iwk.from(ss.ipian),
         iwk.from(ss.ipjan), wk + ss.iba, x, x, ss.nsp, iwk.from(ss.ipisp), wk + (ss.iprsp - 1),
         ss.iesp, 4, ls.iersl);
    if (ls.iersl != 0) ls.iersl = -1;
    return;
  }
  double* diagonal = wk + 2;
  const double phl0 = wk[1];
  const double hl0 = ls.h * ls.el0;
  wk[1] = hl0;
  if (hl0 != phl0) {
    const double r = hl0 / phl0;
    for (int i = 0; i < n; ++i) {
      const double di = 1 - r * (1 - 1 / diagonal[i]);
      if (di == 0) {
        ls.iersl = 1;
        return;
      }
      diagonal[i] = 1 / di;
    }
  }
  for (int i = 0; i < n; ++i) x[i] *= diagonal[i];
}

}  // namespace quav::ode
