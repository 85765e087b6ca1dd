// What the tests of the solvers, preconditioners, factorisation and estimates share: small systems
// with known solutions in every storage, dense products to check results against, and a recorder
// of the residual tests a solve makes.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "eigenval.h"
#include "itersolv.h"
#include "linalg_test_support.h"

namespace linalg_test {

using DenseMatrix = std::vector<std::vector<double>>;

// The symmetric positive definite 5 x 5 matrix
//   [ 4 -1  0 -1  0 ]
//   [-1  4 -1  0  0 ]
//   [ 0 -1  4 -1  0 ]
//   [-1  0 -1  4 -1 ]
//   [ 0  0  0 -1  4 ]
// (strictly diagonally dominant, eigenvalues in [1, 7] by Gershgorin), given by its upper triangle.
// Eliminating row 4 against row 1 would fill (4, 2): its incomplete factor is not exact.
inline const std::vector<Triple>& SpdUpper() {
  static const std::vector<Triple> t = {{1, 1, 4}, {1, 2, -1}, {1, 4, -1}, {2, 2, 4},  {2, 3, -1},
                                        {3, 3, 4}, {3, 4, -1}, {4, 4, 4},  {4, 5, -1}, {5, 5, 4}};
  return t;
}

// A non-symmetric 5 x 5 matrix on the same (symmetric) pattern, diagonally dominant by rows and by
// columns:
//   [ 5 -1  0  1  0 ]
//   [-2  6  2  0  0 ]
//   [ 0 -1  5 -1  0 ]
//   [-2  0  1  7 -2 ]
//   [ 0  0  0 -1  4 ]
inline const std::vector<Triple>& NonSymmetric() {
  static const std::vector<Triple> t = {{1, 1, 5},  {1, 2, -1}, {1, 4, 1},  {2, 1, -2}, {2, 2, 6},
                                        {2, 3, 2},  {3, 2, -1}, {3, 3, 5},  {3, 4, -1}, {4, 1, -2},
                                        {4, 3, 1},  {4, 4, 7},  {4, 5, -2}, {5, 4, -1}, {5, 5, 4}};
  return t;
}

// Both triangles of a symmetric matrix given by its upper one.
inline std::vector<Triple> Mirrored(const std::vector<Triple>& upper) {
  std::vector<Triple> all = upper;
  for (const Triple& t : upper) {
    if (t.row != t.clm) all.push_back({t.clm, t.row, t.val});
  }
  return all;
}

// The tridiagonal matrix tridiag(off, diag, off) of dimension n, upper triangle.
inline std::vector<Triple> TridiagonalUpper(LAIndex n, double diag, double off) {
  std::vector<Triple> t;
  for (LAIndex i = 1; i <= n; ++i) {
    t.push_back({i, i, diag});
    if (i < n) t.push_back({i, i + 1, off});
  }
  return t;
}

inline DenseMatrix DenseProduct(const DenseMatrix& a, const DenseMatrix& b) {
  size_t n = a.size(), m = b[0].size(), k = b.size();
  DenseMatrix c(n, std::vector<double>(m, 0.0));
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < m; ++j) {
      for (size_t l = 0; l < k; ++l) c[i][j] += a[i][l] * b[l][j];
    }
  }
  return c;
}

inline DenseMatrix Transposed(const DenseMatrix& a) {
  DenseMatrix t(a[0].size(), std::vector<double>(a.size(), 0.0));
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < a[0].size(); ++j) t[j][i] = a[i][j];
  }
  return t;
}

// The matrix as it reads (multipliers applied), element by element through Q_GetEl.
inline DenseMatrix Read(QMatrix* q) {
  LAIndex n = Q_GetDim(q);
  DenseMatrix a(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n), 0.0));
  for (LAIndex i = 1; i <= n; ++i) {
    for (LAIndex j = 1; j <= n; ++j) a[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] = Q_GetEl(q, i, j);
  }
  return a;
}

// The largest difference of two vectors; infinite when any component is not a number (so that
// a NaN never passes a "smaller than" check).
inline double MaxDifference(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return HUGE_VAL;
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    double diff = std::fabs(a[i] - b[i]);
    if (std::isnan(diff)) return HUGE_VAL;
    d = std::max(d, diff);
  }
  return d;
}

// Every residual test of a solve: its count and method, in order.
struct TestRecord {
  int iter, method;
  double rNorm, bNorm;
};
inline std::vector<TestRecord>& RecordedTests() {
  static std::vector<TestRecord> tests;
  return tests;
}
inline void RecordTest(int iter, double rNorm, double bNorm, int method) {
  RecordedTests().push_back({iter, method, rNorm, bNorm});
}

// Each test starts with the default accuracy, restart length and eigenvalue accuracy, no observer.
class SolverFixture : public LinalgTest {
 protected:
  void SetUp() override {
    LinalgTest::SetUp();
    Defaults();
  }
  void TearDown() override {
    Defaults();
    LinalgTest::TearDown();
  }
  static void Defaults() {
    SetRTCAccuracy(1e-8);
    SetRTCAuxProc(nullptr);
    SetGMRESRestart(10);
    SetEigenvalAccuracy(1e-4);
    RecordedTests().clear();
  }
};

}  // namespace linalg_test
