// The structure preparation of the sparse Newton matrix: prep lays out the structure, column
// groups, ordering and symbolic factors in the matrix work space; iprep runs it for the driver and
// moves the history down to the end of the space used.
#include "structure_prep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "ordering.h"
#include "solver_profile.h"
#include "sparse_lu.h"
#include "structure_hints.h"

namespace quav::ode {
namespace {

using i64 = std::int64_t;

}  // namespace

// Work space, in ints (two to a double): ints 1-4 are double 1 (the difference-quotient factor
// √u); then the column starts (n+1) and the row list (each column's diagonal first); for
// difference Jacobians the group columns (n) and group starts (groups+1); the permutation and its
// inverse (n each); the sparse solver's space; and the values of P in the last non-zero doubles.
void prep(int* neq, double* y, const double* yh, double* savf, const double* ewt, double* ftem,
          IntView ia, IntView ja, double* wk, IntView iwk, int& ipper, sodint_f f, sodint_jac jac) {
  auto& ls = LS0001;
  auto& ss = LSS001;
  const int n = ls.n;
  const int lrat = ss.lrat;
  const i64 lenwk = std::min<i64>(ss.lenwk, kMaxWorkDoubles);
  const i64 liwk = lenwk * lrat;
  ss.lreq = ss.lenwk;
  ss.ibian = lrat * 2;
  ss.ipian = ss.ibian + 1;
  ss.ipjan = ss.ipian + n + 1;
  ss.ibjan = ss.ipjan - 1;

  auto no_room_for_structure = [&] {
    ipper = -1;
    ss.lreq = clamp_int(std::max<i64>(lenwk + 1, 2 + (2 * static_cast<i64>(n) + 1) / lrat));
  };
  if (ss.ipjan + static_cast<i64>(n) - 1 > liwk) return no_room_for_structure();

  // ---- the structure, column by column -----------------------------------------------------
  // Each column is read whole (n values from jac, or one evaluation of f), so finding the structure
  // costs n² on every problem start, unless the caller has said at which rows jac writes: then only
  // those are zeroed and read, and the cost follows the non-zeros.
  const StructureHints& hints = structureHints();
  const ColumnRows* known = hints.rows != nullptr && hints.rows->n == n ? hints.rows : nullptr;
  ProfileTimer structure_timer(solverProfile().structure);
  bool perturbed = false;
  if (ss.moss != 0) {
    if (ss.istatc == 3) {
      std::memcpy(y, yh, sizeof(double) * n);
    } else {
      // Moved off their values so that entries of the Jacobian do not vanish by accident.
      for (int i = 1; i <= n; ++i) {
        const double erwt = 1 / ewt[i - 1];
        const double fac = 1 + 1 / (static_cast<double>(i) + 1);
        y[i - 1] += fac * (y[i - 1] < 0 ? -erwt : erwt);
      }
      perturbed = true;
    }
  }
  i64 rows = 0;
  bool fits = true;
  auto enter = [&](int row) {
    if (ss.ipjan + rows > liwk) {
      fits = false;
      return;
    }
    iwk.set(ss.ipjan + rows, row);
    ++rows;
  };
  double tn = ls.tn;
  if (ss.moss == 0) {
    // The caller's structure (column starts ia, row list ja): indices outside the matrix cannot be
    // entries of it and are passed over.
    const i64 given = ia(n + 1) - 1;
    for (int j = 1; j <= n && fits; ++j) {
      iwk.set(ss.ipian + j - 1, static_cast<int>(rows + 1));
      const i64 kmin = std::max<i64>(ia(j), 1), kmax = std::min<i64>(ia(j + 1) - 1, given);
      bool diagonal = false;
      for (i64 k = kmin; k <= kmax && fits; ++k) {
        const int i = ja(k);
        if (i < 1 || i > n) continue;
        diagonal = diagonal || i == j;
        enter(i);
      }
      if (!diagonal) enter(j);
    }
  } else if (ss.moss == 1 && known != nullptr) {
    f(neq, &tn, y, savf);  // lets the caller's jac rely on f having seen this y
    // savf stays zero between columns: each column's rows are zeroed again once read.
    std::fill(savf, savf + n, 0.0);
    for (int j = 1; j <= n && fits; ++j) {
      iwk.set(ss.ipian + j - 1, static_cast<int>(rows + 1));
      enter(j);
      int column = j;
      jac(neq, &tn, y, &column, iwk.from(ss.ipian).raw(), iwk.from(ss.ipjan).raw(), savf);
      const std::int64_t kmin = known->start[j - 1], kmax = known->start[j];
      int previous = 0;
      for (std::int64_t k = kmin; k < kmax && fits; ++k) {
        const int i = known->rows[k];
        if (i == previous || i < 1 || i > n) continue;
        previous = i;
        if (i != j && std::fabs(savf[i - 1]) > ss.seth) enter(i);
      }
      for (std::int64_t k = kmin; k < kmax; ++k) {
        const int i = known->rows[k];
        if (i >= 1 && i <= n) savf[i - 1] = 0;
      }
    }
  } else if (ss.moss == 1) {
    f(neq, &tn, y, savf);  // lets the caller's jac rely on f having seen this y
    for (int j = 1; j <= n && fits; ++j) {
      iwk.set(ss.ipian + j - 1, static_cast<int>(rows + 1));
      enter(j);
      std::fill(savf, savf + n, 0.0);
      int column = j;
      jac(neq, &tn, y, &column, iwk.from(ss.ipian).raw(), iwk.from(ss.ipjan).raw(), savf);
      for (int i = 1; i <= n && fits; ++i)
        if (i != j && std::fabs(savf[i - 1]) > ss.seth) enter(i);
    }
  } else {
    f(neq, &tn, y, savf);
    for (int j = 1; j <= n && fits; ++j) {
      iwk.set(ss.ipian + j - 1, static_cast<int>(rows + 1));
      enter(j);
      const double yj = y[j - 1];
      const double erwt = 1 / ewt[j - 1];
      const double dyj = yj < 0 ? -erwt : erwt;
      y[j - 1] = yj + dyj;
      f(neq, &tn, y, ftem);
      y[j - 1] = yj;
      for (int i = 1; i <= n && fits; ++i)
        if (i != j && std::fabs((ftem[i - 1] - savf[i - 1]) / dyj) > ss.seth) enter(i);
    }
  }
  if (perturbed) std::memcpy(y, yh, sizeof(double) * n);
  structure_timer.stop();
  // Only a Jacobian from jac is kept; any other preparation overwrites what was.
  KeptPreparation* kept = ls.miter == 1 ? hints.kept : nullptr;
  if (kept == nullptr && hints.kept != nullptr) hints.kept->forget();
  if (!fits) {
    if (kept != nullptr) kept->forget();
    return no_room_for_structure();
  }
  iwk.set(ss.ipian + n, static_cast<int>(rows + 1));
  ss.nnz = static_cast<int>(rows);
  const i64 nnz = rows;
  std::vector<int> found;
  if (kept != nullptr) {
    if (kept->matches(wk, lenwk, n, iwk.from(ss.ipian), iwk.from(ss.ipjan))) {
      // The same structure in the same work space: its order and symbolic factors are still there.
      kept->restore(wk, iwk);
      ipper = 0;
      return;
    }
    // From here on the work space no longer holds what was kept. The structure as found is kept
    // for the next problem to compare with (the symbolic factorisation sorts the row list).
    kept->forget();
    found.resize(static_cast<std::size_t>(n + 1 + nnz));
    for (i64 k = 0; k < n + 1 + nnz; ++k) found[static_cast<std::size_t>(k)] = iwk(ss.ipian + k);
  }

  // ---- column groups for a Jacobian by differences ------------------------------------------
  i64 ipr = ss.ipjan + nnz;
  if (ls.miter == 2) {
    ss.ipjgp = static_cast<int>(ss.ipjan + nnz);
    ss.ibjgp = ss.ipjgp - 1;
    const i64 ipigp = ss.ipjgp + static_cast<i64>(n);
    const i64 iptt1 = ipigp + n + 1, iptt2 = iptt1 + n, need = iptt2 + n - 1;
    auto no_room_for_groups = [&] {
      ipper = -2;
      ss.lreq = clamp_int((need - 1) / lrat + 1);
    };
    if (need > liwk) return no_room_for_groups();
    ss.ipigp = static_cast<int>(ipigp);
    int ier = 0;
    jgroup(n, iwk.from(ss.ipian), iwk.from(ss.ipjan), n + 1, ss.ngp, iwk.from(ss.ipigp),
           iwk.from(ss.ipjgp), iwk.from(iptt1), iwk.from(iptt2), ier);
    if (ier != 0) return no_room_for_groups();
    ipr = ipigp + ss.ngp + 1;
  }

  // ---- minimum-degree ordering ---------------------------------------------------------------
  const i64 ipic = ipr + n, ipisp = ipic + n;
  const i64 iprsp = (ipisp - 2) / lrat + 2;
  auto no_room_for_ordering = [&] {
    ipper = -3;
    const i64 nzsut = cntnzu(n, iwk.from(ss.ipian), iwk.from(ss.ipjan));
    ss.lreq = clamp_int(iprsp - 1 + (3 * static_cast<i64>(n) + 4 * nzsut - 1) / lrat + 1);
  };
  if (lenwk + 1 - iprsp < 0) return no_room_for_ordering();
  ss.ipr = ss.ipc = static_cast<int>(ipr);
  ss.ipic = static_cast<int>(ipic);
  ss.iprsp = static_cast<int>(iprsp);
  for (int i = 1; i <= n; ++i) iwk.set(ipr + i - 1, i);
  {
    ProfileTimer timer(solverProfile().ordering);
    ++solverProfile().orderings;
    odrv(n, iwk.from(ss.ipian), iwk.from(ss.ipjan), wk, iwk.from(ss.ipr), iwk.from(ss.ipic),
         static_cast<int>(liwk + 1 - ipisp), iwk.from(ipisp), 1, ss.iys);
  }
  if (ss.iys == 11 * n + 1) {
    ipper = -4;
    return;
  }
  if (ss.iys != 0) return no_room_for_ordering();

  // ---- symbolic factorisation ----------------------------------------------------------------
  i64 ipa = lenwk + 1 - nnz;
  i64 nsp = ipa - iprsp;
  i64 lreq = std::max<i64>(12 * static_cast<i64>(n) / lrat, 6 * static_cast<i64>(n) / lrat + 2 * n + nnz) +
             3 + iprsp - 1 + nnz;
  if (lreq > lenwk) {
    ipper = -5;
    ss.lreq = clamp_int(lreq);
    return;
  }
  std::fill(wk + (ipa - 1), wk + (ipa - 1) + nnz, 0.0);
  ss.ipisp = static_cast<int>(lrat * (iprsp - 1) + 1);
  int esp = 0;
  double* a = wk + (ipa - 1);
  {
    ProfileTimer timer(solverProfile().symbolic);
    cdrv(n, iwk.from(ss.ipr), iwk.from(ss.ipc), iwk.from(ss.ipic), iwk.from(ss.ipian),
         iwk.from(ss.ipjan), a, a, a, static_cast<int>(nsp), iwk.from(ss.ipisp), wk + (iprsp - 1), esp,
         5, ss.iys);
  }
  ss.iesp = esp;
  lreq = lenwk - esp;
  if (ss.iys == 10 * n + 1) {
    ipper = -5;
    ss.lreq = clamp_int(lreq);
    return;
  }
  if (ss.iys != 0) {
    ipper = -6;
    ss.lreq = clamp_int(lenwk);
    return;
  }
  // The factors of the transpose that the solver holds: its L is the upper factor of P.
  const i64 ipil = ss.ipisp, ipiu = ipil + 2 * static_cast<i64>(n) + 1;
  ss.nzu = iwk(ipil + n) - iwk(ipil);
  ss.nzl = iwk(ipiu + n) - iwk(ipiu);
  solverProfile().flopsPerFactorisation = factorisationFlops(n, iwk.from(ss.ipisp));
  if (lrat == 1) lreq += adjlr(n, iwk.from(ss.ipisp));
  if (lrat == 2 && nnz == n) lreq += 1;
  nsp += lreq - lenwk;
  ipa = lreq + 1 - nnz;
  ss.lreq = static_cast<int>(lreq);
  ss.nsp = static_cast<int>(nsp);
  ss.ipa = static_cast<int>(ipa);
  ss.iba = ss.ipa - 1;
  ipper = 0;
  if (kept != nullptr) kept->keep(wk, lenwk, n, std::move(found), iwk);
}

void iprep(int* neq, double* y, double* rwork, IntView ia, IntView ja, int& ipflag, sodint_f f,
           sodint_jac jac) {
  auto& ls = LS0001;
  auto& ss = LSS001;
  ipflag = 0;
  double* wm = rwork + (ls.lwm - 1);
  prep(neq, y, rwork + (ls.lyh - 1), rwork + (ls.lsavf - 1), rwork + (ls.lewt - 1),
       rwork + (ls.lacor - 1), ia, ja, wm, IntView(wm), ipflag, f, jac);
  ss.lenwk = std::max(ss.lreq, ss.lwmin);
  if (ipflag < 0) return;
  // The values of P went with the old structure: the next matrix is formed from the Jacobian.
  ss.con0 = 0;
  const int lyhn = ls.lwm + ss.lenwk;
  if (lyhn > ls.lyh) return;
  if (lyhn != ls.lyh) {
    std::memmove(rwork + (lyhn - 1), rwork + (ls.lyh - 1), sizeof(double) * ss.lenyhm);
    ls.lyh = lyhn;
  }
  ls.lsavf = ls.lyh + ss.lenyh;
  const int lewtn = ls.lsavf + ls.n;
  ls.lacor = lewtn + ls.n;
  if (ss.istatc != 3) {
    if (lewtn > ls.lewt) return;
    std::memmove(rwork + (lewtn - 1), rwork + (ls.lewt - 1), sizeof(double) * ls.n);
  }
  ls.lewt = lewtn;
}

}  // namespace quav::ode
