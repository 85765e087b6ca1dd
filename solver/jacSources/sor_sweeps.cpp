// Forward SOR over a matrix stored by columns, one pass over the entries per sweep.
//
// One sweep of the operator form is δ := (Diag(A)/ω + Lower(A))⁻¹·r, x := x + δ, r := b − A·x. With
// A stored by columns, the forward solve for δ takes column i once δ_i is known and pushes δ_i down
// into the later rows, and the product A·x takes column i once x_i is final; both are known at the
// same moment, so one read of column i serves both. The compartment systems met here have 10^3-10^5
// columns of about four entries and take 10^2-10^4 sweeps per solve.
#include "sor_sweeps.h"

#include <cmath>
#include <cstddef>

#include "linalg/errhandl.h"
#include "linalg/itersolv.h"
#include "linalg/rtc.h"
#include "work_objects.h"

namespace quav_bridge {
namespace {

// The multipliers the operator form gives Diag(A)/ω + Lower(A) (as Mul_SQ and Add_QQ compose
// them), so that the shortcuts below are the ones its solve takes.
struct SweepFactors {
  double diagonal, upper, lower;
};

SweepFactors sweepFactors(double omega) {
  const double s = 1.0 / omega;
  return {s * 1.0 + 1.0 * 0.0, s * 0.0 + 1.0 * 0.0, s * 0.0 + 1.0 * 1.0};
}

bool plainVector(const Vector* v, LAIndex n) {
  return v->InstanceKind == LANormal && v->Dim == n && v->Cmp != nullptr && LAIsOne(v->Multiplier);
}

// The matrices the single pass handles: stored by columns, not symmetric, multipliers of one, no
// null space to project out, and (once sorted) a usable diagonal in every column.
bool singlePassApplies(QMatrix* A, Vector* x, Vector* b, const SweepFactors& k) {
  if (LAResult() != LANoError || A->State == nullptr || A->ElOrder != LAByColumns || A->Symmetry) return false;
  if (!LAIsOne(A->MultiplierD) || !LAIsOne(A->MultiplierU) || !LAIsOne(A->MultiplierL)) return false;
  if (A->MultiplierD != 1.0 || A->MultiplierU != 1.0 || A->MultiplierL != 1.0) return false;
  if (Q_KerDefined(A) || LAIsZero(k.diagonal) || !LAIsZero(k.upper) || !LAIsOne(k.lower) || k.lower != 1.0) return false;
  const LAIndex n = A->Dim;
  if (x == b || !plainVector(x, n) || !plainVector(b, n)) return false;
  Q_SortEl(A);
  Q_AllocInvDiagEl(A);
  return LAResult() == LANoError && !A->State->ZeroInDiag;
}

// True when some column lists a row twice (adjacent, the columns being sorted): the pushes of the
// forward solve must then run in the operator form's order, last entry first.
bool repeatsRows(const QMatrix* A) {
  for (LAIndex i = 1; i <= static_cast<LAIndex>(A->Dim); ++i) {
    const MatrixEntry* line = A->El[i];
    for (LAIndex e = 1; e < static_cast<LAIndex>(A->Len[i]); ++e)
      if (line[e].Pos == line[e - 1].Pos) return true;
  }
  return false;
}

// r := b − product, product := 0; returns Σ r_i², as l2Norm_V sums it.
double residual(LAIndex n, const double* b, double* product, double* r) {
  double sum = 0.0;
  for (LAIndex i = 1; i <= n; ++i) {
    r[i] = b[i] - product[i];
    sum += r[i] * r[i];
  }
  for (LAIndex i = 0; i <= n; ++i) product[i] = 0.0;
  return sum;
}

}  // namespace

Vector* SORForwSweeps(QMatrix* A, Vector* x, Vector* b, int maxIter, double omega) {
  const SweepFactors k = sweepFactors(omega);
  if (!singlePassApplies(A, x, b, k)) return SORForwIter(A, x, b, maxIter, nullptr, omega);
  const LAIndex n = A->Dim;
  // r: the residual; pushed: what the forward solve has pushed into each row so far; product: A·x
  // as the sweep builds it. Place 0 of product takes entries never given a row, as in the layer.
  const std::size_t places = static_cast<std::size_t>(n) + 1;
  WorkArray<double> r(places), pushed(places), product(places);
  if (!r.allocated() || !pushed.allocated() || !product.allocated()) {
    LAError(LAOutOfMemory, "SORForwIter", Q_GetName(A), V_GetName(x), V_GetName(b));
    return x;
  }
  const bool inOrder = repeatsRows(A);
  const bool divide = !LAIsOne(k.diagonal);
  double* xc = x->Cmp;
  const double* bc = b->Cmp;
  const double* inv = A->InvDiagEl;

  const double bNorm = std::sqrt(b->Multiplier * b->Multiplier * [&] {
    double sum = 0.0;
    for (LAIndex i = 1; i <= n; ++i) sum += bc[i] * bc[i];
    return sum;
  }());
  double rSquares;
  double l1 = 0.0;
  for (LAIndex i = 1; i <= n; ++i) l1 += std::fabs(xc[i]);
  if (n > 0 && l1 / static_cast<double>(n) >= 10.0 * LATiny) {
    for (LAIndex i = 1; i <= n; ++i) {
      const MatrixEntry* line = A->El[i];
      for (LAIndex e = 0; e < static_cast<LAIndex>(A->Len[i]); ++e) product[line[e].Pos] += line[e].Val * xc[i];
    }
    rSquares = residual(n, bc, product.data(), r.data());
  } else {
    rSquares = 0.0;
    for (LAIndex i = 1; i <= n; ++i) {
      r[i] = bc[i];
      rSquares += r[i] * r[i];
    }
  }

  int iter = 0;
  while (!RTCResult(iter, std::sqrt(1.0 * 1.0 * rSquares), bNorm, SORForwIterId) && iter < maxIter) {
    ++iter;
    for (LAIndex i = 1; i <= n; ++i) {
      double t = r[i] + pushed[i];
      pushed[i] = 0.0;  // no later column pushes into row i: ready for the next sweep
      if (divide) t /= k.diagonal;
      const double d = t * inv[i];
      xc[i] += d;
      const double xi = xc[i];
      const MatrixEntry* line = A->El[i];
      const LAIndex len = A->Len[i];
      if (inOrder) {
        for (LAIndex e = len; e > 0 && line[e - 1].Pos > i; --e) pushed[line[e - 1].Pos] -= line[e - 1].Val * d;
        for (LAIndex e = 0; e < len; ++e) product[line[e].Pos] += line[e].Val * xi;
      } else {
        for (LAIndex e = 0; e < len; ++e) {
          const LAIndex p = line[e].Pos;
          const double v = line[e].Val;
          product[p] += v * xi;
          if (p > i) pushed[p] -= v * d;
        }
      }
    }
    // After the last permitted update the operator form keeps the previous residual.
    if (iter < maxIter) {
      rSquares = residual(n, bc, product.data(), r.data());
    } else {
      for (LAIndex i = 0; i <= n; ++i) product[i] = 0.0;
    }
  }
  return x;
}

}  // namespace quav_bridge
