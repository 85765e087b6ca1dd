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
#include <cstdint>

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
  // Multipliers of exactly one, which the sweeps can leave out.
  if (A->MultiplierD != 1.0 || A->MultiplierU != 1.0 || A->MultiplierL != 1.0) return false;
  if (Q_KerDefined(A) || LAIsZero(k.diagonal) || !LAIsZero(k.upper) || k.lower != 1.0) return false;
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

// What one sweep reads per column, in one run: the diagonal and its inverse, and how many of the
// column's other entries lie above and below the diagonal in the compact copy.
struct Column {
  double inverse;   // 1 / a_ii, as the layer's diagonal snapshot holds it
  double diagonal;  // a_ii
  std::uint32_t above, below;
};
// What each unknown's row gathers, on one cache line: the two sums its entries add to, and the
// residual they give.
struct Row {
  double product;   // (A·x)_i as the sweep builds it
  double pushed;    // what the forward solve has pushed into row i so far
  double residual;  // r_i
};

// r := b − product, product := 0; returns Σ r_i², as l2Norm_V sums it. Kept out of line, so that
// the sum stays in a register rather than in the caller's variable.
[[gnu::noinline]] double residual(LAIndex n, const double* b, Row* rows) {
  double sum = 0.0;
  for (LAIndex i = 1; i <= n; ++i) {
    const double r = b[i] - rows[i].product;
    rows[i].residual = r;
    rows[i].product = 0.0;
    sum += r * r;
  }
  rows[0].product = 0.0;
  return sum;
}

// The sweeps over a compact copy of A's entries off the diagonal (row and value), each column's
// entries above the diagonal first: with no row listed twice in a column the order within a column
// changes no sum, since each row receives one share per column and the columns come in order.
[[gnu::noinline]] void compactSweeps(LAIndex n, const Column* columns, Row* rows, const std::uint32_t* row, const double* value,
                   double* xc, bool divide, double diagonal) {
  std::int64_t e = 0;
  for (LAIndex i = 1; i <= n; ++i) {
    const Column& column = columns[i];
    Row& own = rows[i];
    double t = own.residual + own.pushed;
    if (divide) t /= diagonal;
    const double d = t * column.inverse;
    const double xi = xc[i] + d;
    xc[i] = xi;
    own.product += column.diagonal * xi;
    own.pushed = 0.0;  // no later column pushes into row i: ready for the next sweep
    for (const std::int64_t end = e + column.above; e < end; ++e) rows[row[e]].product += value[e] * xi;
    for (const std::int64_t end = e + column.below; e < end; ++e) {
      const double v = value[e];
      Row& r = rows[row[e]];
      r.product += v * xi;
      r.pushed -= v * d;
    }
  }
}

// The sweeps over A's own storage in the operator form's order, for columns that list a row twice.
void orderedSweeps(const QMatrix* A, LAIndex n, Column* columns, Row* rows, double* xc, bool divide, double diagonal) {
  for (LAIndex i = 1; i <= n; ++i) {
    double t = rows[i].residual + rows[i].pushed;
    rows[i].pushed = 0.0;
    if (divide) t /= diagonal;
    const double d = t * columns[i].inverse;
    xc[i] += d;
    const double xi = xc[i];
    const MatrixEntry* line = A->El[i];
    const LAIndex len = A->Len[i];
    for (LAIndex e = len; e > 0 && line[e - 1].Pos > i; --e) rows[line[e - 1].Pos].pushed -= line[e - 1].Val * d;
    for (LAIndex e = 0; e < len; ++e) rows[line[e].Pos].product += line[e].Val * xi;
  }
}

}  // namespace

Vector* SORForwSweeps(QMatrix* A, Vector* x, Vector* b, int maxIter, double omega) {
  const SweepFactors k = sweepFactors(omega);
  if (!singlePassApplies(A, x, b, k)) return SORForwIter(A, x, b, maxIter, nullptr, omega);
  const LAIndex n = A->Dim;
  const bool inOrder = repeatsRows(A);
  std::size_t entries = 0;
  for (LAIndex i = 1; i <= n; ++i) entries += A->Len[i];
  // Place 0 of the rows takes entries never given a row, as in the layer.
  const std::size_t places = static_cast<std::size_t>(n) + 1;
  WorkArray<Column> columns(places);
  WorkArray<Row> rows(places);
  WorkArray<std::uint32_t> row(inOrder ? 0 : entries + 1);
  WorkArray<double> value(inOrder ? 0 : entries + 1);
  if (!columns.allocated() || !rows.allocated() || (!inOrder && (!row.allocated() || !value.allocated()))) {
    LAError(LAOutOfMemory, "SORForwIter", Q_GetName(A), V_GetName(x), V_GetName(b));
    return x;
  }
  std::int64_t at = 0;
  for (LAIndex i = 1; i <= n; ++i) {
    Column& column = columns[i];
    column.inverse = A->InvDiagEl[i];
    column.diagonal = A->DiagEl[i]->Val;
    if (inOrder) continue;
    const MatrixEntry* line = A->El[i];
    const LAIndex len = A->Len[i];
    const std::int64_t first = at;
    for (LAIndex e = 0; e < len; ++e) {
      if (line[e].Pos < i) row[at] = line[e].Pos, value[at++] = line[e].Val;
    }
    column.above = static_cast<std::uint32_t>(at - first);
    for (LAIndex e = 0; e < len; ++e) {
      if (line[e].Pos > i) row[at] = line[e].Pos, value[at++] = line[e].Val;
    }
    column.below = static_cast<std::uint32_t>(at - first) - column.above;
  }
  const bool divide = !LAIsOne(k.diagonal);
  double* xc = x->Cmp;
  const double* bc = b->Cmp;

  double bSquares = 0.0;
  for (LAIndex i = 1; i <= n; ++i) bSquares += bc[i] * bc[i];
  const double bNorm = std::sqrt(b->Multiplier * b->Multiplier * bSquares);
  double rSquares;
  double l1 = 0.0;
  for (LAIndex i = 1; i <= n; ++i) l1 += std::fabs(xc[i]);
  if (n > 0 && l1 / static_cast<double>(n) >= 10.0 * LATiny) {
    for (LAIndex i = 1; i <= n; ++i) {
      const MatrixEntry* line = A->El[i];
      for (LAIndex e = 0; e < static_cast<LAIndex>(A->Len[i]); ++e) rows[line[e].Pos].product += line[e].Val * xc[i];
    }
    rSquares = residual(n, bc, rows.data());
  } else {
    rSquares = 0.0;
    for (LAIndex i = 1; i <= n; ++i) {
      rows[i].residual = bc[i];
      rSquares += bc[i] * bc[i];
    }
  }

  int iter = 0;
  while (!RTCResult(iter, std::sqrt(1.0 * 1.0 * rSquares), bNorm, SORForwIterId) && iter < maxIter) {
    // An error raised during the test (the residual observer's request to stop) leaves x as it is,
    // as every operation of the operator form does while an error is pending.
    if (LAResult() != LANoError) break;
    ++iter;
    if (inOrder) {
      orderedSweeps(A, n, columns.data(), rows.data(), xc, divide, k.diagonal);
    } else {
      compactSweeps(n, columns.data(), rows.data(), row.data(), value.data(), xc, divide, k.diagonal);
    }
    // After the last permitted update the operator form keeps the previous residual.
    if (iter < maxIter) rSquares = residual(n, bc, rows.data());
  }
  return x;
}

}  // namespace quav_bridge
