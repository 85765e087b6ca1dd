// stode: one step of the variable-order, variable-step Nordsieck method — prediction, corrector
// iteration, local error test, and the choice of the next step size and order.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "step_core.h"

namespace quav::ode {

// The history yh holds the columns z0 … zq (z_j = h^j/j! times the j-th derivative) of nyh rows,
// plus one spare column that keeps the last correction for a possible order increase. ewt holds the
// reciprocals of the error weights.
void stode(int* neq, double* y, double* yh, int nyh, double* ewt, double* savf, double* acor,
           double* wm, int* iwm, sodint_f f, sodint_jac jac, sodint_pjac pjac, sodint_slvs slvs) {
  auto& ls = LS0001;
  const int n = ls.n;
  auto z = [yh, nyh](int j) { return yh + static_cast<std::ptrdiff_t>(j) * nyh; };
  auto tesco = [&ls](int k, int q) { return ls.tesco[q - 1][k - 1]; };
  auto evaluate_f = [&] {
    double tn = ls.tn;
    f(neq, &tn, y, savf);
    ++ls.nfe;
  };

  ls.kflag = 0;
  const double told = ls.tn;
  int ncf = 0;  // convergence failures of this step
  ls.ierpj = 0;
  ls.iersl = 0;
  ls.jcur = 0;
  ls.icf = 0;
  double del = 0, delp = 0;
  int m = 0;  // corrector iterations

  // The working coefficients of order nq.
  auto load_order = [&] {
    std::memcpy(ls.el, ls.elco[ls.nq - 1], sizeof(double) * ls.l);
    ls.nqnyh = ls.nq * nyh;
    ls.rc = ls.rc * ls.el[0] / ls.el0;
    ls.el0 = ls.el[0];
    ls.conit = 0.5 / (ls.nq + 2);
  };
  // A new step size h·rh: rh bounded by hmin (when asked), the growth limit and hmax; column z_j is
  // scaled by rh^j, and the size is then kept for nq+1 steps.
  auto rescale = [&](double rh, bool bound_by_hmin) {
    if (bound_by_hmin) rh = std::max(rh, ls.hmin / std::fabs(ls.h));
    rh = std::min(rh, ls.rmax);
    rh = rh / std::max(1.0, std::fabs(ls.h) * ls.hmxi * rh);
    double r = 1;
    for (int j = 1; j < ls.l; ++j) {
      r *= rh;
      double* zj = z(j);
      for (int i = 0; i < n; ++i) zj[i] *= r;
    }
    ls.h *= rh;
    ls.rc *= rh;
    ls.ialth = ls.l;
  };
  // Multiplies the history by the Pascal triangle matrix (direction +1) or undoes it (-1).
  auto shift_history = [&](double direction) {
    const std::ptrdiff_t end = ls.nqnyh;
    for (int jb = 1; jb <= ls.nq; ++jb)
      for (std::ptrdiff_t i = end - static_cast<std::ptrdiff_t>(jb) * nyh; i < end; ++i)
        yh[i] += direction * yh[i + nyh];
  };
  auto finish = [&] {
    ls.hold = ls.h;
    ls.jstart = 1;
  };
  auto finish_success = [&] {
    const double r = 1 / tesco(2, ls.nqu);
    for (int i = 0; i < n; ++i) acor[i] *= r;
    finish();
  };

  // ---- start: first step, changed options or a step size changed by the driver ---------------
  if (ls.jstart == 0) {
    ls.lmax = ls.maxord + 1;
    ls.nq = 1;
    ls.l = 2;
    ls.ialth = 2;
    ls.rmax = 10000;
    ls.rc = 0;
    ls.el0 = 1;
    ls.crate = 0.7;
    ls.hold = ls.h;
    ls.meo = ls.meth;
    ls.nslp = 0;
    ls.ipup = ls.miter;
    cfode(ls.meth, &ls.elco[0][0], &ls.tesco[0][0]);
    load_order();
  } else if (ls.jstart < 0) {
    bool cut_order = false;
    if (ls.jstart == -1) {
      ls.ipup = ls.miter;
      ls.lmax = ls.maxord + 1;
      if (ls.ialth == 1) ls.ialth = 2;
      if (ls.meth != ls.meo) {
        cfode(ls.meth, &ls.elco[0][0], &ls.tesco[0][0]);
        ls.meo = ls.meth;
        if (ls.nq <= ls.maxord) {
          ls.ialth = ls.l;
          load_order();
        }
      }
      cut_order = ls.nq > ls.maxord;
    }
    if (cut_order) {
      // savf holds the history column just beyond the new order (loaded by the driver).
      ls.nq = ls.maxord;
      ls.l = ls.lmax;
      load_order();
      const double ddn = vnorm(n, savf, ewt) / tesco(1, ls.l);
      const double rhdn = 1 / (1.3 * std::pow(ddn, 1.0 / ls.l) + 0.0000013);
      double rh = std::min(rhdn, 1.0);
      if (ls.h == ls.hold) {
        rescale(rh, true);
      } else {
        rh = std::min(rh, std::fabs(ls.h / ls.hold));
        ls.h = ls.hold;
        rescale(rh, false);
      }
    } else if (ls.h != ls.hold) {
      const double rh = ls.h / ls.hold;
      ls.h = ls.hold;
      rescale(rh, false);
    }
  }

  // ---- corrector: Newton (or functional) iteration from the predicted values -----------------
  enum class Corrector { Converged, Failed };
  auto correct = [&]() {
    for (;;) {
      m = 0;
      std::memcpy(y, z(0), sizeof(double) * n);
      evaluate_f();
      if (ls.ipup > 0) {
        pjac(neq, y, yh, &nyh, ewt, acor, savf, wm, iwm, f, jac);
        ls.ipup = 0;
        ls.rc = 1;
        ls.nslp = ls.nst;
        ls.crate = 0.7;
        if (ls.ierpj != 0) return Corrector::Failed;
      }
      std::fill(acor, acor + n, 0.0);
      const double* z0 = z(0);
      const double* z1 = z(1);
      for (;;) {
        if (ls.miter == 0) {
          for (int i = 0; i < n; ++i) {
            savf[i] = ls.h * savf[i] - z1[i];
            y[i] = savf[i] - acor[i];
          }
          del = vnorm(n, y, ewt);
          for (int i = 0; i < n; ++i) {
            y[i] = z0[i] + ls.el[0] * savf[i];
            acor[i] = savf[i];
          }
        } else {
          for (int i = 0; i < n; ++i) y[i] = ls.h * savf[i] - (z1[i] + acor[i]);
          slvs(wm, iwm, y, savf);
          if (ls.iersl < 0) return Corrector::Failed;
          if (ls.iersl > 0) break;
          // del = vnorm(y) in the same pass as the update.
          double sum = 0;
          for (int i = 0; i < n; ++i) {
            sum += (y[i] * ewt[i]) * (y[i] * ewt[i]);
            acor[i] += y[i];
            y[i] = z0[i] + ls.el[0] * acor[i];
          }
          del = std::sqrt(sum / n);
        }
        if (m != 0) ls.crate = std::max(0.2 * ls.crate, del / delp);
        const double dcon = del * std::min(1.0, 1.5 * ls.crate) / (tesco(2, ls.nq) * ls.conit);
        if (dcon <= 1) return Corrector::Converged;
        ++m;
        if (m == ls.maxcor || (m >= 2 && del > 2 * delp)) break;
        delp = del;
        evaluate_f();
      }
      // Failed with a Jacobian that is not fresh: try again with a new one.
      if (ls.miter == 0 || ls.jcur == 1) return Corrector::Failed;
      ls.icf = 1;
      ls.ipup = ls.miter;
    }
  };

  for (;;) {
    // ---- prediction --------------------------------------------------------------------------
    if (std::fabs(ls.rc - 1) > ls.ccmax) ls.ipup = ls.miter;
    if (ls.nst >= ls.nslp + ls.msbp) ls.ipup = ls.miter;
    ls.tn += ls.h;
    shift_history(+1);

    if (correct() == Corrector::Failed) {
      ls.icf = 2;
      ++ncf;
      ls.rmax = 2;
      ls.tn = told;
      shift_history(-1);
      if (ls.ierpj < 0 || ls.iersl < 0) {
        ls.kflag = -3;
        return finish();
      }
      if (std::fabs(ls.h) <= ls.hmin * 1.00001 || ncf == ls.mxncf) {
        ls.kflag = -2;
        return finish();
      }
      ls.ipup = ls.miter;
      rescale(0.25, true);
      continue;
    }

    // ---- local error test ----------------------------------------------------------------------
    ls.jcur = 0;
    const double dsm = (m == 0 ? del : vnorm(n, acor, ewt)) / tesco(2, ls.nq);
    double rhup = 0;
    if (dsm <= 1) {
      ls.kflag = 0;
      ++ls.nst;
      ls.hu = ls.h;
      ls.nqu = ls.nq;
      for (int j = 0; j < ls.l; ++j) {
        double* zj = z(j);
        for (int i = 0; i < n; ++i) zj[i] += ls.el[j] * acor[i];
      }
      --ls.ialth;
      if (ls.ialth != 0) {
        if (ls.ialth == 1 && ls.l != ls.lmax)
          std::memcpy(z(ls.lmax - 1), acor, sizeof(double) * n);
        return finish_success();
      }
      if (ls.l != ls.lmax) {
        const double* kept = z(ls.lmax - 1);
        for (int i = 0; i < n; ++i) savf[i] = acor[i] - kept[i];
        const double dup = vnorm(n, savf, ewt) / tesco(3, ls.nq);
        rhup = 1 / (1.4 * std::pow(dup, 1.0 / (ls.l + 1)) + 0.0000014);
      }
    } else {
      --ls.kflag;
      ls.tn = told;
      shift_history(-1);
      ls.rmax = 2;
      if (std::fabs(ls.h) <= ls.hmin * 1.00001) {
        ls.kflag = -1;
        return finish();
      }
      if (ls.kflag <= -3) {
        // Repeated failures: restart at order 1 from the derivative at the step's start.
        if (ls.kflag == -10) {
          ls.kflag = -1;
          return finish();
        }
        const double rh = std::max(ls.hmin / std::fabs(ls.h), 0.1);
        ls.h *= rh;
        std::memcpy(y, z(0), sizeof(double) * n);
        evaluate_f();
        double* z1 = z(1);
        for (int i = 0; i < n; ++i) z1[i] = ls.h * savf[i];
        ls.ipup = ls.miter;
        ls.ialth = 5;
        if (ls.nq != 1) {
          ls.nq = 1;
          ls.l = 2;
          load_order();
        }
        continue;
      }
    }

    // ---- next step size and order -------------------------------------------------------------
    const double rhsm = 1 / (1.2 * std::pow(dsm, 1.0 / ls.l) + 0.0000012);
    double rhdn = 0;
    if (ls.nq != 1) {
      const double ddn = vnorm(n, z(ls.l - 1), ewt) / tesco(1, ls.nq);
      rhdn = 1 / (1.3 * std::pow(ddn, 1.0 / ls.nq) + 0.0000013);
    }
    double rh;
    if (rhsm < rhup && rhup > rhdn) {
      rh = rhup;
      if (rh < 1.1) {
        ls.ialth = 3;
        return finish_success();
      }
      const double r = ls.el[ls.l - 1] / ls.l;
      double* znew = z(ls.l);
      for (int i = 0; i < n; ++i) znew[i] = acor[i] * r;
      ls.nq = ls.l;
      ls.l = ls.nq + 1;
      load_order();
    } else {
      int newq = ls.nq;
      rh = rhsm;
      if (rhsm < rhdn) {  // rhup, if above rhsm, is not above rhdn either
        newq = ls.nq - 1;
        rh = rhdn;
        if (ls.kflag < 0 && rh > 1) rh = 1;
      }
      if (ls.kflag == 0 && rh < 1.1) {
        ls.ialth = 3;
        return finish_success();
      }
      if (ls.kflag <= -2) rh = std::min(rh, 0.2);
      if (newq != ls.nq) {
        ls.nq = newq;
        ls.l = ls.nq + 1;
        load_order();
      }
    }
    rescale(rh, true);
    // After a failed error test the step is tried again with the new size.
    if (ls.kflag == 0) {
      ls.rmax = 10;
      return finish_success();
    }
  }
}

}  // namespace quav::ode
