// Helpers shared by the integrator's tests: a linear system dy/dt = J·y + s handed to sodint through
// its callbacks, one call of sodint with its own work arrays, and dense reference solves.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sodint.h"

namespace ode_test {

// ---------------------------------------------------------------------------------------------
// Dense reference: Gaussian elimination with partial pivoting (row-major n×n).

inline std::vector<double> dense_solve(std::vector<double> m, std::vector<double> b, int n) {
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(m[i * n + k]) > std::fabs(m[p * n + k])) p = i;
    for (int j = 0; j < n; ++j) std::swap(m[k * n + j], m[p * n + j]);
    std::swap(b[k], b[p]);
    for (int i = k + 1; i < n; ++i) {
      const double f = m[i * n + k] / m[k * n + k];
      for (int j = k; j < n; ++j) m[i * n + j] -= f * m[k * n + j];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  for (int k = n - 1; k >= 0; --k) {
    double s = b[k];
    for (int j = k + 1; j < n; ++j) s -= m[k * n + j] * x[j];
    x[k] = s / m[k * n + k];
  }
  return x;
}

inline std::vector<double> transposed(const std::vector<double>& m, int n) {
  std::vector<double> t(m.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) t[j * n + i] = m[i * n + j];
  return t;
}

// Strictly lower and upper non-zeros of the LU factors of a structure (dense, m[row][col]) eliminated
// in the order p (1-based, the same for rows and columns), without cancellation.
inline std::pair<int, int> symbolic_fill(const std::vector<std::vector<bool>>& m, const std::vector<int>& p) {
  const int n = static_cast<int>(m.size());
  std::vector<std::vector<bool>> b(n, std::vector<bool>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) b[i][j] = m[p[i] - 1][p[j] - 1];
  for (int k = 0; k < n; ++k)
    for (int i = k + 1; i < n; ++i)
      if (b[i][k])
        for (int j = k + 1; j < n; ++j)
          if (b[k][j]) b[i][j] = true;
  int lower = 0, upper = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (!b[i][j]) continue;
      if (i > j) ++lower;
      if (i < j) ++upper;
    }
  return {lower, upper};
}

// ---------------------------------------------------------------------------------------------
// The linear test system: J dense (1-based access), s the source. Entries of J that are exactly 0
// are not part of its sparsity structure.

struct LinearOde {
  int n = 0;
  std::vector<double> j;
  std::vector<double> s;
  explicit LinearOde(int size) : n(size), j(static_cast<size_t>(size) * size), s(size) {}
  double& at(int row, int col) { return j[static_cast<size_t>(row - 1) * n + (col - 1)]; }
};

inline LinearOde* current_ode = nullptr;
inline int f_calls = 0;

inline void linear_f(int* /*neq*/, double* /*t*/, double* y, double* ydot) {
  ++f_calls;
  const LinearOde& ode = *current_ode;
  for (int i = 0; i < ode.n; ++i) {
    double sum = ode.s[i];
    for (int k = 0; k < ode.n; ++k) sum += ode.j[static_cast<size_t>(i) * ode.n + k] * y[k];
    ydot[i] = sum;
  }
}

inline void linear_jac(int* /*neq*/, double* /*t*/, double* /*y*/, int* j, int* /*ian*/, int* /*jan*/,
                       double* pdj) {
  const LinearOde& ode = *current_ode;
  for (int i = 0; i < ode.n; ++i) pdj[i] = ode.j[static_cast<size_t>(i) * ode.n + (*j - 1)];
}

// ---------------------------------------------------------------------------------------------
// One problem for sodint: arguments and work arrays, run with errorMessage emptied first.

struct Call {
  int neq;
  std::vector<double> y;
  double t = 0, tout = 1;
  int itol = 1;
  std::vector<double> rtol{1e-6}, atol{1e-10};
  int itask = 1, istate = 1, iopt = 0, mf = 121;
  std::vector<double> rwork;
  std::vector<int> iwork;
  sodint_f f = linear_f;
  sodint_jac jac = linear_jac;

  explicit Call(int n, std::vector<double> y0 = {})
      : neq(n), y(y0.empty() ? std::vector<double>(n, 1.0) : y0),
        rwork(static_cast<size_t>(1000 + 200 * n + 4 * n * n)), iwork(static_cast<size_t>(30 + n + 1)) {}

  void run() {
    errorMessage[0] = '\0';
    int lrw = static_cast<int>(rwork.size()), liw = static_cast<int>(iwork.size());
    sodint(f, &neq, y.data(), &t, &tout, &itol, rtol.data(), atol.data(), &itask, &istate, &iopt,
           rwork.data(), &lrw, iwork.data(), &liw, jac, &mf);
  }
  // Optional inputs (iopt 1): rwork(5..8) and iwork(5..7), 1-based as documented.
  void option(int k, double v) { iopt = 1, rwork[k - 1] = v; }
  void ioption(int k, int v) { iopt = 1, iwork[k - 1] = v; }
  int out(int k) const { return iwork[k - 1]; }
  double rout(int k) const { return rwork[k - 1]; }
};

inline std::string messages() { return errorMessage; }

inline int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++count;
  return count;
}

}  // namespace ode_test
