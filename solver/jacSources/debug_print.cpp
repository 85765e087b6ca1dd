// Dumps of a sparse matrix element by element; quadratic in the dimension, meant for small ones.
#include "debug_print.h"

namespace quav_bridge {

void printArrayTo(std::FILE* out, QMatrix* Q) {
  if (Q == nullptr) return;
  const LAIndex n = Q_GetDim(Q);
  for (LAIndex i = 1; i <= n; ++i) {
    for (LAIndex j = 1; j <= n; ++j) {
      double value = Q_GetEl(Q, i, j);
      if (value != 0.0) std::fprintf(out, "r%lld, c%lld %f\n", static_cast<long long>(i - 1), static_cast<long long>(j - 1), value);
    }
  }
}

void printFullArrayTo(std::FILE* out, QMatrix* Q) {
  if (Q == nullptr) return;
  const LAIndex n = Q_GetDim(Q);
  for (LAIndex i = 1; i <= n; ++i) {
    for (LAIndex j = 1; j <= n; ++j) std::fprintf(out, " %f", Q_GetEl(Q, i, j));
    std::fprintf(out, "\n");
  }
}

}  // namespace quav_bridge

void printArray(QMatrix* Q) { quav_bridge::printArrayTo(stdout, Q); }

void printFullArray(QMatrix* Q) { quav_bridge::printFullArrayTo(stdout, Q); }
