// Vector operators: assignments, sums, scaled views, the dot product and the norms.
#include <algorithm>
#include <utility>

#include "errhandl.h"
#include "la_alloc.h"
#include "operats.h"
#include "temporaries.h"

namespace {

// Checks shared by the assignments: the target must be a normal vector of the source's dimension.
// Both errors may be raised; the second then replaces the first (its names read empty).
bool AssignmentValid(Vector* target, Vector* source, const char* procName) {
  if (target->InstanceKind != LANormal) LAError(LANotLValue, procName, V_GetName(target), V_GetName(source), nullptr);
  if (target->Dim != source->Dim) LAError(LADimensionMismatch, procName, V_GetName(target), V_GetName(source), nullptr);
  return LAResult() == LANoError;
}

// p[i] += sign * m(q) * q[i]; returns p (nullptr after an error).
Vector* AddScaledAsgn(Vector* p, Vector* q, double sign, const char* procName) {
  Vector* result = nullptr;
  V_Lock(p);
  V_Lock(q);
  if (LAResult() == LANoError && AssignmentValid(p, q, procName)) {
    // Only q's multiplier and the sign are applied: SubAsgn_VV with q = Mul_SV(2, w) gives f = -2
    // and takes the general loop.
    double f = sign * q->Multiplier;
    double* t = p->Cmp;
    const double* s = q->Cmp;
    LAIndex n = p->Dim;
    // A plain q under AddAsgn_VV or SubAsgn_VV gives f = 1 or -1, and these branches skip the
    // multiplication.
    if (LAIsOne(f)) {
      for (LAIndex i = 1; i <= n; ++i) t[i] += s[i];
    } else if (LAIsOne(-f)) {
      for (LAIndex i = 1; i <= n; ++i) t[i] -= s[i];
    } else {
      for (LAIndex i = 1; i <= n; ++i) t[i] += f * s[i];
    }
    result = p;
  }
  V_Unlock(p);
  V_Unlock(q);
  return result;
}

// result = m(p)·p + sign·m(q)·q
Vector* Combine(Vector* p, Vector* q, double sign, const char* procName, const char* nameFormat) {
  Vector* result = nullptr;
  V_Lock(p);
  V_Lock(q);
  if (LAResult() == LANoError) {
    if (p->Dim != q->Dim) {
      LAError(LADimensionMismatch, procName, V_GetName(p), V_GetName(q), nullptr);
    } else {
      char* name = LAComposeText(nameFormat, V_GetName(p), V_GetName(q));
      result = NewResultVector(procName, p->Dim, name, V_GetName(p), V_GetName(q));
      // The result is filled only if it was made and no error arose while making it.
      if (result != nullptr && LAResult() == LANoError) {
        // Sub_VV(Mul_SV(2, a), b) gives mp = 2 and mq = -1, so it takes the general loop r = 2a -
        // b.
        double mp = p->Multiplier, mq = sign * q->Multiplier;
        double* r = result->Cmp;
        const double* a = p->Cmp;
        const double* b = q->Cmp;
        LAIndex n = p->Dim;
        if (LAIsOne(mp) && LAIsOne(mq)) {
          for (LAIndex i = 1; i <= n; ++i) r[i] = a[i] + b[i];
        } else if (LAIsOne(mp) && LAIsOne(-mq)) {
          for (LAIndex i = 1; i <= n; ++i) r[i] = a[i] - b[i];
        } else {
          for (LAIndex i = 1; i <= n; ++i) r[i] = mp * a[i] + mq * b[i];
        }
      }
    }
  }
  V_Unlock(p);
  V_Unlock(q);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Assignments

Vector* Asgn_VV(Vector* V1, Vector* V2) {
  Vector* result = nullptr;
  V_Lock(V1);
  V_Lock(V2);
  if (LAResult() == LANoError && AssignmentValid(V1, V2, "Asgn_VV")) {
    LAIndex n = V1->Dim;
    double m = V2->Multiplier;
    // Swapping is chosen only when V2 is a temporary owning its array that this call will free and
    // V1 owns its own array: V1 gets the fresh components, and freeing V2 on unlock disposes of
    // V1's old ones.
    if (V2->InstanceKind == LATemporary && V2->OwnsData && ConsumedHere(V2) && V1->OwnsData) {
      // A result about to be freed: take its components and let it free the old ones.
      std::swap(V1->Cmp, V2->Cmp);
      // The taken components still lack V2's multiplier, so it is applied now.
      if (!LAIsOne(m)) {
        for (LAIndex i = 1; i <= n; ++i) V1->Cmp[i] *= m;
      }
    } else if (V1->Cmp != V2->Cmp || !LAIsOne(m)) {
      if (LAIsOne(m)) {
        std::copy(V2->Cmp + 1, V2->Cmp + 1 + n, V1->Cmp + 1);
      } else {
        for (LAIndex i = 1; i <= n; ++i) V1->Cmp[i] = m * V2->Cmp[i];
      }
    }
    result = V1;
  }
  V_Unlock(V1);
  V_Unlock(V2);
  return result;
}

Vector* AddAsgn_VV(Vector* V1, Vector* V2) { return AddScaledAsgn(V1, V2, 1.0, "AddAsgn_VV"); }

Vector* SubAsgn_VV(Vector* V1, Vector* V2) { return AddScaledAsgn(V1, V2, -1.0, "SubAsgn_VV"); }

Vector* MulAsgn_VS(Vector* V, double S) {
  Vector* result = nullptr;
  V_Lock(V);
  if (LAResult() == LANoError) {
    // Only a normal vector may be scaled in place.
    if (V->InstanceKind != LANormal) {
      LAError(LANotLValue, "MulAsgn_VS", V_GetName(V), nullptr, nullptr);
    } else {
      // S may take any value, zero included; every component is multiplied in place.
      for (LAIndex i = 1; i <= V->Dim; ++i) V->Cmp[i] *= S;
      result = V;
    }
  }
  V_Unlock(V);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Results and views

Vector* Add_VV(Vector* V1, Vector* V2) { return Combine(V1, V2, 1.0, "Add_VV", "%s + %s"); }

Vector* Sub_VV(Vector* V1, Vector* V2) { return Combine(V1, V2, -1.0, "Sub_VV", "%s - %s"); }

Vector* Mul_SV(double S, Vector* V) {
  Vector* view = nullptr;
  V_Lock(V);
  if (LAResult() == LANoError) {
    char* name = LAComposeText("%12.5e * (%s)", S, V_GetName(V));
    // The view is a temporary, so the operator that consumes it frees it.
    view = static_cast<Vector*>(AllocTemporary(sizeof(Vector), name, "Mul_SV", V_GetName(V), nullptr));
    if (view != nullptr) {
      V_Constr(view, name, V->Dim, LATemporary, false);
      LAFree(name);
      ShareVector(view, V);
      // Multipliers compound: Mul_SV(2, Mul_SV(3, v)) reads v's components with factor 6.
      view->Multiplier = S * V->Multiplier;
    }
  }
  V_Unlock(V);
  return view;
}

// ---------------------------------------------------------------------------------------------
// Numbers

double Mul_VV(Vector* V1, Vector* V2) {
  double product = 1.0;
  V_Lock(V1);
  V_Lock(V2);
  if (LAResult() == LANoError) {
    if (V1->Dim != V2->Dim) {
      LAError(LADimensionMismatch, "Mul_VV", V_GetName(V1), V_GetName(V2), nullptr);
    } else {
      double sum = 0.0;
      for (LAIndex i = 1; i <= V1->Dim; ++i) sum += V1->Cmp[i] * V2->Cmp[i];
      // Both multipliers are applied once to the sum rather than to each term.
      product = V1->Multiplier * V2->Multiplier * sum;
    }
  }
  V_Unlock(V1);
  V_Unlock(V2);
  return product;
}

double l1Norm_V(Vector* V) {
  double norm = 1.0;
  V_Lock(V);
  if (LAResult() == LANoError) {
    double sum = 0.0;
    for (LAIndex i = 1; i <= V->Dim; ++i) sum += std::fabs(V->Cmp[i]);
    // The multiplier's magnitude scales the sum; an empty vector gives 0.
    norm = std::fabs(V->Multiplier) * sum;
  }
  V_Unlock(V);
  return norm;
}

double l2Norm_V(Vector* V) {
  double norm = 1.0;
  V_Lock(V);
  if (LAResult() == LANoError) {
    double sum = 0.0;
    for (LAIndex i = 1; i <= V->Dim; ++i) sum += V->Cmp[i] * V->Cmp[i];
    // The multiplier is squared inside the root: m = -2 with components (3, 4) gives sqrt(4·25) =
    // 10.
    norm = std::sqrt(V->Multiplier * V->Multiplier * sum);
  }
  V_Unlock(V);
  return norm;
}

double MaxNorm_V(Vector* V) {
  double norm = 1.0;
  V_Lock(V);
  if (LAResult() == LANoError) {
    double largest = 0.0;
    // Starting at 0 works because every absolute value is at least 0; an empty vector gives 0.
    for (LAIndex i = 1; i <= V->Dim; ++i) largest = std::max(largest, std::fabs(V->Cmp[i]));
    norm = std::fabs(V->Multiplier) * largest;
  }
  V_Unlock(V);
  return norm;
}
