// sodint: the driver of the stiff sparse integrator — argument checks, options, the layout of the
// work arrays, the loop over steps to the output time, and the error returns with their messages.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "driver.h"
#include "messages.h"
#include "packed_ints.h"
#include "sodint.h"
#include "step_core.h"
#include "structure_prep.h"

namespace quav::ode {
namespace {

using i64 = std::int64_t;

constexpr int kMaxOrder[3] = {0, 12, 5};  // by method: Adams, backward differentiation
constexpr int kDefaultMxstep = 500;
constexpr int kDefaultMxhnil = 10;
constexpr int kIllegalInputLimit = 5;     // the sixth illegal input in a row ends the run
constexpr int kRepeatedCallLimit = 5;     // the fifth call in a row with tout = t ends the run
constexpr int kReserved = 20;             // rwork(1..20): optional inputs and outputs
constexpr int kIworkFixed = 30;           // iwork(1..30); a given structure follows from 31

// The whole history of the last step, kept aside from a change of options (istate 3) that leaves
// the history room for fewer columns than the order in use, until the next step cuts the order:
// output times within that step are interpolated from it, and options changed again before that
// step find their columns in it. Empty otherwise. Process-wide, like the rest of the state.
std::vector<double>& cut_history() {
  static std::vector<double> history;
  return history;
}

// Options read and checked on a call with istate 1 or 3, committed only once all checks pass.
struct Options {
  int n = 0, moss = 0, meth = 0, miter = 0, maxord = 0, mxstep = 0, mxhnil = 0;
  double h0 = 0, hmxi = 0, hmin = 0, seth = 0;
  int nyh = 0;
  i64 lwmin = 0, lenyh = 0, lrest = 0, lenrw = 0;
  int lia = 0, lja = 0;
};

class Driver {
 public:
  Driver(sodint_f f, int* neq, double* y, double* t, double* tout, int* itol, double* rtol,
         double* atol, int* itask, int* istate, int* iopt, double* rwork, int* lrw, int* iwork,
         int* liw, sodint_jac jac, int* mf)
      : f_(f), neq_(neq), y_(y), t_(t), tout_(tout), itol_(*itol), rtol_(rtol), atol_(atol),
        itask_(*itask), istate_(istate), iopt_(*iopt), rwork_(rwork), lrw_(*lrw), iwork_(iwork),
        liw_(*liw), jac_(jac), mf_(*mf) {}

  void run();

 private:
  enum class Next { Step, Done };

  double& rw(i64 k) { return rwork_[k - 1]; }
  int& iw(i64 k) { return iwork_[k - 1]; }
  double* yh() { return &rw(ls.lyh); }
  double* ewt() { return &rw(ls.lewt); }

  bool read_options(Options& o);
  bool lay_out(Options& o);
  void commit(const Options& o);
  bool start_problem(const Options& o);
  bool restructure(const Options& o);
  bool set_weights();
  bool prepare_structure(const Options& o);
  bool rwork_short(i64 lenrw);
  bool first_step_size(double h0);
  Next task_checks();
  void step_loop(bool first);
  Next after_step();

  Next finish_at_tout();
  Next toward_tcrit();
  bool interpolate_to_tout();
  void success_at_tn(bool ihit);
  void success();
  void failure(int code, bool locate_largest_error);
  void illegal();
  void store_outputs();

  sodint_f f_;
  int* neq_;
  double* y_;
  double* t_;
  double* tout_;
  int itol_;
  double* rtol_;
  double* atol_;
  int itask_;
  int* istate_;
  int iopt_;
  double* rwork_;
  int lrw_;
  int* iwork_;
  int liw_;
  sodint_jac jac_;
  int mf_;
  double tcrit_ = 0;
  // Work-array layout of this call (1-based positions in rwork).
  i64 lyhn_ = 0, lsavf_ = 0, lewt_ = 0, lacor_ = 0, lenwk_ = 0, lenyhm_ = 0;

  sodint_ls0001& ls = LS0001;
  sodint_lss001& ss = LSS001;
};

// ---------------------------------------------------------------------------------------------
// The call.

void Driver::run() {
  if (*istate_ < 1 || *istate_ > 3) {
    issue("sodint-- istate (=i1) illegal ", 1, 1, *istate_);
    return illegal();
  }
  if (itask_ < 1 || itask_ > 5) {
    issue("sodint-- itask (=i1) illegal  ", 2, 1, itask_);
    return illegal();
  }
  if (*istate_ == 1) {
    ls.init = 0;
    if (*tout_ == *t_ || std::isnan(*tout_) || std::isnan(*t_)) {
      if (++ls.ntrep < kRepeatedCallLimit) return;
      // Used to end the process; the library returns an illegal-input status instead.
      issue("sodint-- repeated calls with istate = 1 and tout = t (=r1)  ", 301, 0, 0, 0, 1, *t_);
      issue("sodint-- run aborted.. apparent infinite loop     ", 303, 0, 0, 0, 0, 0, 0, 2);
      ls.ntrep = 0;
      *istate_ = -3;
      return;
    }
  } else {
    if (ls.init == 0) {
      issue("sodint-- istate .gt. 1 but sodint not initialized ", 3);
      return illegal();
    }
    if (*istate_ == 2) {
      ls.nslast = ls.nst;
      if (task_checks() == Next::Step) step_loop(false);
      return;
    }
  }

  ls.ntrep = 0;
  Options o;
  if (!read_options(o) || !lay_out(o)) return;
  commit(o);
  if (*istate_ == 3) {
    if (!restructure(o)) return;
    ls.nslast = ls.nst;
    if (task_checks() == Next::Step) step_loop(false);
    return;
  }
  if (start_problem(o)) step_loop(true);
}

// ---------------------------------------------------------------------------------------------
// Argument checks and options.

bool Driver::read_options(Options& o) {
  const int neq = neq_[0];
  if (neq <= 0) {
    issue("sodint-- neq (=i1) .lt. 1     ", 4, 1, neq);
    return illegal(), false;
  }
  if (*istate_ == 3 && neq > ls.n) {
    issue("sodint-- istate = 3 and neq increased (i1 to i2)  ", 5, 2, ls.n, neq);
    return illegal(), false;
  }
  o.n = neq;
  if (itol_ < 1 || itol_ > 4) {
    issue("sodint-- itol (=i1) illegal   ", 6, 1, itol_);
    return illegal(), false;
  }
  if (iopt_ < 0 || iopt_ > 1) {
    issue("sodint-- iopt (=i1) illegal   ", 7, 1, iopt_);
    return illegal(), false;
  }
  o.moss = mf_ / 100;
  const int mf1 = mf_ - 100 * o.moss;
  o.meth = mf1 / 10;
  o.miter = mf1 - 10 * o.meth;
  if (o.moss < 0 || o.moss > 2 || o.meth < 1 || o.meth > 2 || o.miter < 0 || o.miter > 3) {
    issue("sodint-- mf (=i1) illegal     ", 8, 1, mf_);
    return illegal(), false;
  }
  if (o.miter == 0 || o.miter == 3) o.moss = 0;

  if (iopt_ == 0) {
    o.maxord = kMaxOrder[o.meth];
    o.mxstep = kDefaultMxstep;
    o.mxhnil = kDefaultMxhnil;
  } else {
    o.maxord = iw(5);
    if (o.maxord < 0) {
      issue("sodint-- maxord (=i1) .lt. 0  ", 11, 1, o.maxord);
      return illegal(), false;
    }
    if (o.maxord == 0) o.maxord = 100;
    o.maxord = std::min(o.maxord, kMaxOrder[o.meth]);
    o.mxstep = iw(6);
    if (o.mxstep < 0) {
      issue("sodint-- mxstep (=i1) .lt. 0  ", 12, 1, o.mxstep);
      return illegal(), false;
    }
    if (o.mxstep == 0) o.mxstep = kDefaultMxstep;
    o.mxhnil = iw(7);
    if (o.mxhnil < 0) {
      issue("sodint-- mxhnil (=i1) .lt. 0  ", 13, 1, o.mxhnil);
      return illegal(), false;
    }
    if (o.mxhnil == 0) o.mxhnil = kDefaultMxhnil;
    if (*istate_ == 1) {
      o.h0 = rw(5);
      if ((*tout_ - *t_) * o.h0 < 0) {
        issue("sodint-- tout (=r1) behind t (=r2)      ", 14, 0, 0, 0, 2, *tout_, *t_);
        issue("      integration direction is given by h0 (=r1)  ", 14, 0, 0, 0, 1, o.h0);
        return illegal(), false;
      }
    }
    const double hmax = rw(6);
    if (hmax < 0) {
      issue("sodint-- hmax (=r1) .lt. 0.0  ", 15, 0, 0, 0, 1, hmax);
      return illegal(), false;
    }
    o.hmxi = hmax > 0 ? 1 / hmax : 0;
    o.hmin = rw(7);
    if (o.hmin < 0) {
      issue("sodint-- hmin (=r1) .lt. 0.0  ", 16, 0, 0, 0, 1, o.hmin);
      return illegal(), false;
    }
    o.seth = rw(8);
    if (o.seth < 0) {
      issue("sodint-- seth (=r1) .lt. 0.0  ", 9, 0, 0, 0, 1, o.seth);
      return illegal(), false;
    }
  }
  for (int i = 1; i <= o.n; ++i) {
    const double rtoli = itol_ >= 3 ? rtol_[i - 1] : rtol_[0];
    const double atoli = itol_ == 2 || itol_ == 4 ? atol_[i - 1] : atol_[0];
    if (rtoli < 0) {
      issue("sodint-- rtol(i1) is r1 .lt. 0.0        ", 19, 1, i, 0, 1, rtoli);
      return illegal(), false;
    }
    if (atoli < 0) {
      issue("sodint-- atol(i1) is r1 .lt. 0.0        ", 20, 1, i, 0, 1, atoli);
      return illegal(), false;
    }
  }
  return true;
}

// The lengths the options need, checked against lrw and liw, and the first placement of the
// arrays: for a sparse Newton matrix the history goes as far right as rwork allows, holding only
// the columns in use, to leave the structure preparation the most room.
bool Driver::lay_out(Options& o) {
  const int n = o.n;
  o.nyh = *istate_ == 1 ? n : ls.nyh;
  const bool sparse = o.miter == 1 || o.miter == 2;
  const i64 n64 = n;
  switch (o.miter) {
    case 0: o.lwmin = 0; break;
    case 1: o.lwmin = 4 * n64 + 10 * n64 / kIntsPerDouble; break;
    case 2: o.lwmin = 4 * n64 + 11 * n64 / kIntsPerDouble; break;
    default: o.lwmin = n64 + 2; break;
  }
  o.lenyh = static_cast<i64>(o.maxord + 1) * o.nyh;
  o.lrest = o.lenyh + 3 * static_cast<i64>(n);
  o.lenrw = kReserved + o.lwmin + o.lrest;
  iw(17) = clamp_int(o.lenrw);
  const bool given_structure = o.moss == 0 && sparse;
  i64 leniw = kIworkFixed + (given_structure ? static_cast<i64>(n) + 1 : 0);
  iw(18) = clamp_int(leniw);
  auto iwork_short = [&] {
    issue("sodint-- iwork length is insufficient to proceed. ", 18);
    issue("        length needed is .ge. leniw (=i1), exceeds liw (=i2)", 18, 2, clamp_int(leniw), liw_);
    illegal();
    return false;
  };
  if (o.lenrw > lrw_) return rwork_short(o.lenrw);
  if (leniw > liw_) return iwork_short();
  o.lia = kIworkFixed + 1;
  if (given_structure) {
    leniw += static_cast<i64>(iw(o.lia + n)) - 1;
    iw(18) = clamp_int(leniw);
    if (leniw > liw_) return iwork_short();
  }
  o.lja = o.lia + n + 1;
  o.lia = std::min(o.lia, liw_);
  o.lja = std::min(o.lja, liw_);

  const int nq = *istate_ == 1 ? 1 : ls.nq;
  const i64 ncolm = std::min(nq + 1, o.maxord + 2);
  lenyhm_ = ncolm * o.nyh;
  const i64 lenyht = sparse ? lenyhm_ : o.lenyh;
  int imul = *istate_ == 3 ? o.moss : 2;
  if (o.moss == 2) imul = 3;
  const i64 lrtem = lenyht + static_cast<i64>(imul) * n;
  lenwk_ = sparse ? std::min<i64>(lrw_ - kReserved - lrtem, kMaxWorkDoubles) : o.lwmin;
  lyhn_ = kReserved + 1 + lenwk_;
  lsavf_ = lyhn_ + lenyht;
  lewt_ = lsavf_ + n;
  lacor_ = lewt_ + n;
  return true;
}

void Driver::commit(const Options& o) {
  ls.n = o.n;
  ls.meth = o.meth;
  ls.miter = o.miter;
  ls.maxord = o.maxord;
  ls.mxstep = o.mxstep;
  ls.mxhnil = o.mxhnil;
  ls.hmxi = o.hmxi;
  ls.hmin = o.hmin;
  ls.nyh = o.nyh;
  ls.lwm = kReserved + 1;
  ls.liwm = ls.lwm;
  ss.moss = o.moss;
  ss.seth = o.seth;
  ss.lrat = kIntsPerDouble;
  ss.lwmin = static_cast<int>(o.lwmin);
  ss.lenyh = static_cast<int>(o.lenyh);
  ss.lenyhm = static_cast<int>(lenyhm_);
  ss.lrest = static_cast<int>(o.lrest);
  ss.lenwk = static_cast<int>(lenwk_);
  ss.istatc = *istate_;
  if (*istate_ == 1) ls.nq = 1;
}

// ---------------------------------------------------------------------------------------------
// Start of a problem (istate 1) and change of options (istate 3).

bool Driver::start_problem(const Options& o) {
  const int n = o.n;
  ls.lyh = static_cast<int>(lyhn_);
  iw(22) = ls.lyh;
  ls.lsavf = static_cast<int>(lsavf_);
  ls.lewt = static_cast<int>(lewt_);
  ls.lacor = static_cast<int>(std::min<i64>(lacor_, lrw_));  // past rwork only when unused
  ls.tn = *t_;
  ls.nst = 0;
  ls.h = 1;
  cut_history() = {};
  ss.nnz = ss.ngp = ss.nzl = ss.nzu = 0;

  std::memcpy(yh(), y_, sizeof(double) * n);
  double* f0 = yh() + ls.nyh;
  double t = *t_;
  f_(neq_, &t, y_, f0);
  ls.nfe = 1;
  if (!set_weights()) return false;
  if ((o.miter == 1 || o.miter == 2) && !prepare_structure(o)) return false;
  double h0 = o.h0;
  if (itask_ == 4 || itask_ == 5) {
    tcrit_ = rw(1);
    if ((tcrit_ - *tout_) * (*tout_ - *t_) < 0) {
      issue("sodint-- itask = 4 or 5 and tcrit (=r1) behind tout (=r2)   ", 25, 0, 0, 0, 2, tcrit_, *tout_);
      return illegal(), false;
    }
    if (h0 != 0 && (*t_ + h0 - tcrit_) * h0 > 0) h0 = tcrit_ - *t_;
  }
  int four = 4;
  ls.uround = d1mach(&four);
  if (o.miter == 1 || o.miter == 2) rw(ls.lwm) = std::sqrt(ls.uround);
  ss.msbj = 50;
  ss.nslj = 0;
  ss.ccmxj = 0.2;
  ss.psmall = 1000 * ls.uround;
  ss.rbig = 0.01 / ss.psmall;
  ss.nlu = 0;
  ls.jstart = 0;
  ls.nhnil = 0;
  ls.nje = 0;
  ls.nslast = 0;
  ls.hu = 0;
  ls.nqu = 0;
  ls.ccmax = 0.3;
  ls.maxcor = 3;
  ls.msbp = 20;
  ls.mxncf = 10;
  return first_step_size(h0);
}

// The error weights of the values in the history, kept as their reciprocals; none may be zero or
// negative.
bool Driver::set_weights() {
  ewset(ls.n, itol_, rtol_, atol_, yh(), ewt());
  for (int i = 0; i < ls.n; ++i) {
    if (ewt()[i] <= 0) {
      issue("sodint-- ewt(i1) is r1 .le. 0.0         ", 21, 1, i + 1, 0, 1, ewt()[i]);
      return illegal(), false;
    }
    ewt()[i] = 1 / ewt()[i];
  }
  return true;
}

// Runs the structure preparation and reports its failures (messages 28 to 33); the matrix space it
// took and the arrays after it must then still fit in rwork (message 17).
bool Driver::prepare_structure(const Options& o) {
  int ipflag = 0;
  iprep(neq_, y_, rwork_, IntView(iwork_ + (o.lia - 1)), IntView(iwork_ + (o.lja - 1)), ipflag, f_,
        jac_);
  iw(22) = ls.lyh;
  const i64 lenrw = ls.lwm - 1 + static_cast<i64>(ss.lenwk) + o.lrest;
  iw(17) = clamp_int(lenrw);
  if (ipflag != -1) {
    iw(23) = ss.ipian;
    iw(24) = ss.ipjan;
  }
  if (ipflag == 0) return lenrw > lrw_ ? rwork_short(lenrw) : true;
  auto short_line = [&](int nerr) {
    issue("        length needed is .ge. lenrw (=i1), exceeds lrw (=i2)", nerr, 2, clamp_int(lenrw), lrw_);
  };
  const int n = o.n;
  const int imul = (ss.iys - 1) / n, irem = ss.iys - imul * n;
  switch (ipflag) {
    case -1:
      issue("sodint-- rwork length insufficient (for subroutine prep).   ", 28);
      short_line(28);
      break;
    case -2:
      issue("sodint-- rwork length insufficient (for subroutine jgroup). ", 29);
      short_line(29);
      break;
    case -3:
      issue("sodint-- rwork length insufficient (for subroutine odrv).   ", 30);
      short_line(30);
      break;
    case -4:
      issue("sodint-- error from odrv in sparse matrix package           ", 31);
      issue("      at t (=r1), odrv returned error flag = i1*neq + i2.   ", 31, 2, imul, irem, 1, ls.tn);
      break;
    case -5:
      issue("sodint-- rwork length insufficient (for subroutine cdrv).   ", 32);
      short_line(32);
      break;
    default:
      issue("sodint-- error from cdrv in sparse matrix package           ", 33);
      issue("      at t (=r1), cdrv returned error flag = i1*neq + i2.   ", 33, 2, imul, irem, 1, ls.tn);
      if (imul == 2) issue("        duplicate entry in sparsity structure descriptors   ", 33);
      if (imul == 3 || imul == 6) issue("        insufficient storage for nsfc (called by cdrv)      ", 33);
      break;
  }
  illegal();
  return false;
}

// The first step size, unless given: from the tolerance, the span to tout and the initial
// derivative; h0 = min(1/√(1/(tol·w0²) + tol·‖f0‖²), |tout − t|), toward tout.
bool Driver::first_step_size(double h0) {
  const int n = ls.n;
  double* f0 = yh() + ls.nyh;
  auto too_close = [&] {
    issue("sodint-- tout (=r1) too close to t(=r2) to start integration", 22, 0, 0, 0, 2, *tout_, *t_);
    illegal();
    return false;
  };
  if (h0 == 0) {
    const double tdist = std::fabs(*tout_ - *t_);
    const double w0 = std::max(std::fabs(*t_), std::fabs(*tout_));
    if (tdist < 2 * ls.uround * w0) return too_close();
    double tol = rtol_[0];
    if (itol_ > 2)
      for (int i = 0; i < n; ++i) tol = std::max(tol, rtol_[i]);
    if (tol <= 0) {
      for (int i = 0; i < n; ++i) {
        const double atoli = itol_ == 2 || itol_ == 4 ? atol_[i] : atol_[0];
        const double ayi = std::fabs(y_[i]);
        if (ayi != 0) tol = std::max(tol, atoli / ayi);
      }
    }
    tol = std::min(std::max(tol, 100 * ls.uround), 0.001);
    const double norm = vnorm(n, f0, ewt());
    const double sum = 1 / (tol * w0 * w0) + tol * norm * norm;
    h0 = std::min(1 / std::sqrt(sum), tdist);
    h0 = std::copysign(h0, *tout_ - *t_);
  }
  const double rh = std::fabs(h0) * ls.hmxi;
  if (rh > 1) h0 /= rh;
  // A step that cannot be formed ends the call as a tout too close to t, with y as given: a step of
  // 0 (for |t| and |tout| below about 1e-150 the formula's w0² underflows, its sum becomes infinite,
  // and the "too close" test underflows with it), one below the smallest normal number (its
  // reciprocal overflows) or an infinite one. The step core would turn any of them into NaN
  // reported as success. A NaN step comes from NaN in the problem's own values, not from the
  // interval; the step core rejects it like any step it cannot take.
  if (std::fabs(h0) < std::numeric_limits<double>::min() || std::isinf(h0)) return too_close();
  ls.h = h0;
  for (int i = 0; i < n; ++i) f0[i] *= h0;
  return true;
}

bool Driver::restructure(const Options& o) {
  const int n = o.n;
  std::vector<double>& whole = cut_history();
  if (whole.empty() && ls.nq > ls.maxord) whole.assign(yh(), yh() + static_cast<i64>(ls.nq + 1) * ls.nyh);
  if (lyhn_ != ls.lyh) {
    std::memmove(&rw(lyhn_), yh(), sizeof(double) * lenyhm_);
    ls.lyh = static_cast<int>(lyhn_);
  }
  iw(22) = ls.lyh;
  ls.lsavf = static_cast<int>(std::min<i64>(lsavf_, lrw_));
  ls.lewt = static_cast<int>(std::min<i64>(lewt_, lrw_));
  ls.lacor = static_cast<int>(std::min<i64>(lacor_, lrw_));
  if (o.miter == 1 || o.miter == 2) {
    // A failed preparation leaves the arrays where no step can use them: the problem must start
    // afresh.
    ls.init = 0;
    if (ss.moss == 2 && !set_weights()) return false;
    if (!prepare_structure(o)) return false;
    ls.init = 1;
  }
  ls.jstart = -1;
  if (!whole.empty()) {
    // The columns the new history holds, as the last step left them.
    const i64 held = std::min(ls.nq, ls.maxord) + 1;
    std::memcpy(yh(), whole.data(), sizeof(double) * held * ls.nyh);
  }
  // A lower maxord cuts the order; the step core sizes the cut from the column beyond it.
  if (ls.nq > ls.maxord)
    std::memcpy(&rw(ls.lsavf), whole.data() + static_cast<i64>(ls.maxord + 1) * ls.nyh, sizeof(double) * n);
  if (n != ls.nyh) {
    const i64 first = static_cast<i64>(ls.l) * ls.nyh, last = static_cast<i64>(ls.maxord + 1) * ls.nyh;
    if (first < last) std::fill(yh() + first, yh() + last, 0.0);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Steps.

// On a call with istate 2 or 3: the output time may already lie within the last step.
Driver::Next Driver::task_checks() {
  const double u = ls.uround;
  switch (itask_) {
    case 1:
      if ((ls.tn - *tout_) * ls.h < 0) return Next::Step;
      return finish_at_tout();
    case 2:
      return Next::Step;
    case 3: {
      const double tp = ls.tn - ls.hu * (1 + 100 * u);
      if ((tp - *tout_) * ls.h > 0) {
        issue("sodint-- itask = i1 and tout (=r1) behind tcur - hu (= r2)  ", 23, 1, itask_, 0, 2, *tout_, tp);
        illegal();
        return Next::Done;
      }
      if ((ls.tn - *tout_) * ls.h < 0) return Next::Step;
      success_at_tn(false);
      return Next::Done;
    }
    default:
      break;
  }
  tcrit_ = rw(1);
  if ((ls.tn - tcrit_) * ls.h > 0) {
    issue("sodint-- itask = 4 or 5 and tcrit (=r1) behind tcur (=r2)   ", 24, 0, 0, 0, 2, tcrit_, ls.tn);
    illegal();
    return Next::Done;
  }
  if (itask_ == 4) {
    if ((tcrit_ - *tout_) * ls.h < 0) {
      issue("sodint-- itask = 4 or 5 and tcrit (=r1) behind tout (=r2)   ", 25, 0, 0, 0, 2, tcrit_, *tout_);
      illegal();
      return Next::Done;
    }
    if ((ls.tn - *tout_) * ls.h >= 0) return finish_at_tout();
  }
  return toward_tcrit();
}

void Driver::step_loop(bool first) {
  const int n = ls.n;
  for (;; first = false) {
    double tolsf;
    if (!first) {
      if (ls.nst - ls.nslast >= ls.mxstep) {
        issue("sodint-- at current t (=r1), mxstep (=i1) steps   ", 201);
        issue("      taken on this call before reaching tout     ", 201, 1, ls.mxstep, 0, 1, ls.tn);
        return failure(-1, false);
      }
      // The weights (as ewset forms them), their reciprocals and the weighted norm of y in one pass:
      // a step's vector work is a few dozen passes over n values, and on large problems each pass
      // reaches past the caches.
      const bool rtol_array = itol_ == 3 || itol_ == 4, atol_array = itol_ == 2 || itol_ == 4;
      const double* yc = yh();
      double* w = ewt();
      double sum = 0;
      for (int i = 0; i < n; ++i) {
        const double weight = rtol_[rtol_array ? i : 0] * std::fabs(yc[i]) + atol_[atol_array ? i : 0];
        if (weight <= 0) {
          issue("sodint-- at t (=r1), ewt(i1) has become r2 .le. 0.", 202, 1, i + 1, 0, 2, ls.tn, weight);
          return failure(-6, false);
        }
        w[i] = 1 / weight;
        sum += (yc[i] * w[i]) * (yc[i] * w[i]);
      }
      tolsf = ls.uround * std::sqrt(sum / n);
    } else {
      tolsf = ls.uround * vnorm(n, yh(), ewt());
    }
    if (tolsf > 1) {
      tolsf *= 2;
      rw(14) = tolsf;
      if (ls.nst == 0) {
        issue("sodint-- at start of problem, too much accuracy   ", 26);
        issue("      requested for precision of machine..  see tolsf (=r1) ", 26, 0, 0, 0, 1, tolsf);
        return illegal();
      }
      issue("sodint-- at t (=r1), too much accuracy requested  ", 203);
      issue("      for precision of machine..  see tolsf (=r2) ", 203, 0, 0, 0, 2, ls.tn, tolsf);
      return failure(-2, false);
    }
    if (ls.tn + ls.h == ls.tn && ++ls.nhnil <= ls.mxhnil) {
      issue("sodint-- warning..internal t (=r1) and h (=r2) are", 101);
      issue("      such that in the machine, t + h = t on the next step  ", 101);
      issue("      (h = step size). solver will continue anyway", 101, 0, 0, 0, 2, ls.tn, ls.h);
      if (ls.nhnil == ls.mxhnil) {
        issue("sodint-- above warning has been issued i1 times.  ", 102);
        issue("      it will not be issued again for this problem", 102, 1, ls.mxhnil);
      }
    }

    if (!cut_history().empty()) cut_history() = {};  // the step cuts the order as the history stands
    double* wm = &rw(ls.lwm);
    stode(neq_, y_, yh(), ls.nyh, ewt(), &rw(ls.lsavf), &rw(ls.lacor), wm, IntView(wm).raw(), f_,
          jac_, ::prjs, ::slss);
    switch (ls.kflag) {
      case 0:
        break;
      case -1:
        issue("sodint-- at t(=r1) and step size h(=r2), the error", 204);
        issue("      test failed repeatedly or with abs(h) = hmin", 204, 0, 0, 0, 2, ls.tn, ls.h);
        return failure(-4, true);
      case -2:
        issue("sodint-- at t (=r1) and step size h (=r2), the    ", 205);
        issue("      corrector convergence failed repeatedly     ", 205);
        issue("      or with abs(h) = hmin   ", 205, 0, 0, 0, 2, ls.tn, ls.h);
        return failure(-5, true);
      default:
        issue("sodint-- at t (=r1) and step size h (=r2), a fatal", 207);
        issue("      error flag was returned by cdrv (by way of  ", 207);
        issue("      subroutine prjs or slss)", 207, 0, 0, 0, 2, ls.tn, ls.h);
        return failure(-7, false);
    }
    ls.init = 1;
    if (after_step() == Next::Done) return;
  }
}

// After a successful step, whether the task is done.
Driver::Next Driver::after_step() {
  const double u = ls.uround;
  switch (itask_) {
    case 1:
      if ((ls.tn - *tout_) * ls.h < 0) return Next::Step;
      return finish_at_tout();
    case 2:
      success_at_tn(false);
      return Next::Done;
    case 3:
      if ((ls.tn - *tout_) * ls.h < 0) return Next::Step;
      success_at_tn(false);
      return Next::Done;
    case 4:
      if ((ls.tn - *tout_) * ls.h >= 0) return finish_at_tout();
      return toward_tcrit();
    default: {
      const double hmx = std::fabs(ls.tn) + std::fabs(ls.h);
      success_at_tn(std::fabs(ls.tn - tcrit_) <= 100 * u * hmx);
      return Next::Done;
    }
  }
}

// itask 4 and 5: done at tcrit, or the next step cut short so as not to pass it. A start still
// pending from options changed by a call that took no step (-1) rescales to the new h as well;
// any other becomes a change of h (-2).
Driver::Next Driver::toward_tcrit() {
  const double u = ls.uround;
  const double hmx = std::fabs(ls.tn) + std::fabs(ls.h);
  if (std::fabs(ls.tn - tcrit_) <= 100 * u * hmx) {
    success_at_tn(true);
    return Next::Done;
  }
  const double tnext = ls.tn + ls.h * (1 + 4 * u);
  if ((tnext - tcrit_) * ls.h > 0) {
    ls.h = (tcrit_ - ls.tn) * (1 - 4 * u);
    if (ls.jstart >= 0) ls.jstart = -2;
  }
  return Next::Step;
}

// ---------------------------------------------------------------------------------------------
// Returns.

// The values at tout, interpolated from the history; the task is done either way.
Driver::Next Driver::finish_at_tout() {
  if (interpolate_to_tout()) {
    *t_ = *tout_;
    success();
  }
  return Next::Done;
}

bool Driver::interpolate_to_tout() {
  int iflag = 0;
  const std::vector<double>& whole = cut_history();
  intdy(*tout_, 0, whole.empty() ? yh() : whole.data(), ls.nyh, y_, iflag);
  if (iflag == 0) return true;
  issue("sodint-- trouble from intdy. itask = i1, tout = r1", 27, 1, itask_, 0, 1, *tout_);
  illegal();
  return false;
}

void Driver::success_at_tn(bool ihit) {
  std::memcpy(y_, yh(), sizeof(double) * ls.n);
  *t_ = ls.tn;
  if ((itask_ == 4 || itask_ == 5) && ihit) *t_ = tcrit_;
  success();
}

void Driver::success() {
  *istate_ = 2;
  ls.illin = 0;
  store_outputs();
}

void Driver::failure(int code, bool locate_largest_error) {
  if (locate_largest_error) {
    const double* acor = &rw(ls.lacor);
    double big = 0;
    int imxer = 1;
    for (int i = 0; i < ls.n; ++i) {
      const double size = std::fabs(acor[i] * ewt()[i]);
      if (big < size) big = size, imxer = i + 1;
    }
    iw(16) = imxer;
  }
  std::memcpy(y_, yh(), sizeof(double) * ls.n);
  *t_ = ls.tn;
  *istate_ = code;
  ls.illin = 0;
  store_outputs();
}

// Reports an rwork shorter than lenrw as illegal input; false, for the caller to return.
bool Driver::rwork_short(i64 lenrw) {
  issue("sodint-- rwork length is insufficient to proceed. ", 17);
  issue("        length needed is .ge. lenrw (=i1), exceeds lrw (=i2)", 17, 2, clamp_int(lenrw), lrw_);
  illegal();
  return false;
}

void Driver::illegal() {
  *istate_ = -3;
  if (ls.illin == kIllegalInputLimit) {
    // Used to end the process; the library returns instead and starts counting afresh.
    issue("sodint-- repeated occurrences of illegal input    ", 302);
    issue("sodint-- run aborted.. apparent infinite loop     ", 303, 0, 0, 0, 0, 0, 0, 2);
    ls.illin = 0;
    return;
  }
  ++ls.illin;
}

void Driver::store_outputs() {
  rw(11) = ls.hu;
  rw(12) = ls.h;
  rw(13) = ls.tn;
  iw(11) = ls.nst;
  iw(12) = ls.nfe;
  iw(13) = ls.nje;
  iw(14) = ls.nqu;
  iw(15) = ls.nq;
  iw(19) = ss.nnz;
  iw(20) = ss.ngp;
  iw(21) = ss.nlu;
  iw(25) = ss.nzl;
  iw(26) = ss.nzu;
}

}  // namespace

void sodint(sodint_f f, int* neq, double* y, double* t, double* tout, int* itol, double* rtol,
            double* atol, int* itask, int* istate, int* iopt, double* rwork, int* lrw, int* iwork,
            int* liw, sodint_jac jac, int* mf) {
  Driver(f, neq, y, t, tout, itol, rtol, atol, itask, istate, iopt, rwork, lrw, iwork, liw, jac, mf)
      .run();
}

}  // namespace quav::ode
