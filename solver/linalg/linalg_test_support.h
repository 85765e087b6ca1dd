// What the layer's tests share: a fixture that starts every test without a pending error, owners
// of test objects, sparse matrices built from (row, column, value) triples, and a dense reference.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "errhandl.h"
#include "la_alloc.h"
#include "matrix.h"
#include "qmatrix.h"
#include "vector.h"

namespace linalg_test {

// No error pending and no allocation failure armed, before and after each test.
class LinalgTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ClearLAResult();
    LAFailAllocationAt(-1);
  }
};

// What WriteLAErrDescr prints for the pending error.
inline std::string Described() {
  FILE* file = std::tmpfile();
  WriteLAErrDescr(file);
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(file);
  return text;
}

// The first line of the description: "in <proc> for <objects>:".
inline std::string Raised() {
  std::string text = Described();
  return text.substr(0, text.find('\n'));
}

// A normal vector that owns its components, destroyed with its owner.
struct OwnedVector {
  Vector v;
  OwnedVector(const char* name, std::vector<double> values) {
    V_Constr(&v, name, static_cast<LAIndex>(values.size()), LANormal, true);
    for (size_t i = 0; i < values.size(); ++i) V_SetCmp(&v, static_cast<LAIndex>(i) + 1, values[i]);
  }
  ~OwnedVector() { V_Destr(&v); }
  OwnedVector(const OwnedVector&) = delete;
  OwnedVector& operator=(const OwnedVector&) = delete;
  std::vector<double> values() const { return std::vector<double>(v.Cmp + 1, v.Cmp + 1 + v.Dim); }
};

struct Triple {
  LAIndex row, clm;
  double val;
};

// Constructs q as a normal square matrix holding the triples, each in the line of its storage order,
// in the order given. A symmetric matrix is given its upper-triangle triples only.
inline void BuildQMatrix(QMatrix* q, const char* name, LAIndex dim, bool symmetric, int order,
                         const std::vector<Triple>& triples) {
  Q_Constr(q, name, dim, symmetric, order, LANormal, true);
  std::vector<std::vector<Triple>> lines(static_cast<size_t>(dim) + 1);
  for (const Triple& t : triples) lines[static_cast<size_t>(order == LAByRows ? t.row : t.clm)].push_back(t);
  for (LAIndex i = 1; i <= dim; ++i) {
    const auto& line = lines[static_cast<size_t>(i)];
    Q_SetLen(q, i, static_cast<LAIndex>(line.size()));
    for (size_t e = 0; e < line.size(); ++e) {
      Q_SetEntry(q, i, static_cast<LAIndex>(e), order == LAByRows ? line[e].clm : line[e].row, line[e].val);
    }
  }
}

// The same matrix, destroyed with its owner.
struct OwnedQMatrix {
  QMatrix q;
  OwnedQMatrix(const char* name, LAIndex dim, bool symmetric, int order, const std::vector<Triple>& triples) {
    BuildQMatrix(&q, name, dim, symmetric, order, triples);
  }
  ~OwnedQMatrix() { Q_Destr(&q); }
  OwnedQMatrix(const OwnedQMatrix&) = delete;
  OwnedQMatrix& operator=(const OwnedQMatrix&) = delete;
};

// Dense n x n matrix, 0-based, filled from triples (mirrored when symmetric) with the diagonal,
// upper and lower parts scaled by d, u and l.
inline std::vector<std::vector<double>> Dense(LAIndex n, const std::vector<Triple>& triples, bool symmetric,
                                             double d = 1, double u = 1, double l = 1) {
  std::vector<std::vector<double>> a(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n), 0.0));
  auto put = [&](LAIndex r, LAIndex c, double val) {
    double f = r == c ? d : (r < c ? u : l);
    a[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)] += f * val;
  };
  for (const Triple& t : triples) {
    put(t.row, t.clm, t.val);
    if (symmetric && t.row != t.clm) put(t.clm, t.row, t.val);
  }
  return a;
}

inline std::vector<double> DenseTimes(const std::vector<std::vector<double>>& a, const std::vector<double>& x) {
  std::vector<double> y(a.size(), 0.0);
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < x.size(); ++j) y[i] += a[i][j] * x[j];
  }
  return y;
}

inline std::vector<double> Components(Vector* v) {
  std::vector<double> c;
  for (LAIndex i = 1; i <= v->Dim; ++i) c.push_back(v->Multiplier * v->Cmp[i]);
  return c;
}

// Keeps an operator's result alive for inspection and consumes it when the test is done.
struct Held {
  Vector* v;
  explicit Held(Vector* result) : v(result) { V_Lock(v); }
  ~Held() { V_Unlock(v); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

struct HeldQ {
  QMatrix* q;
  explicit HeldQ(QMatrix* result) : q(result) { Q_Lock(q); }
  ~HeldQ() { Q_Unlock(q); }
  HeldQ(const HeldQ&) = delete;
  HeldQ& operator=(const HeldQ&) = delete;
};

}  // namespace linalg_test
