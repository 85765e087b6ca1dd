// Machine constants of IEEE double precision, from which the integrator takes its unit roundoff.
#include <cfloat>
#include <cstdio>
#include <limits>

#include "sodint.h"

QUAV_SOLVER_API double d1mach(int* i) {
  switch (*i) {
    case 1: return DBL_MIN;                  // 2^-1022, the smallest positive normal number
    case 2: return DBL_MAX;                  // the largest finite number
    case 3: return DBL_EPSILON / 2;          // 2^-53
    case 4: return DBL_EPSILON;              // 2^-52, the unit roundoff of the integrator
    case 5: return 0.30102999566398119521;   // log10(2)
    default:
      std::fputs("I out of bounds in D1Mach!\n", stdout);
      std::fflush(stdout);
      return std::numeric_limits<double>::quiet_NaN();
  }
}
