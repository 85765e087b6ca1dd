// The integrator's driver, behind the exported sodint (arguments as there, all by reference).
#pragma once

#include "sodint.h"

namespace quav::ode {

void sodint(sodint_f f, int* neq, double* y, double* t, double* tout, int* itol, double* rtol,
            double* atol, int* itask, int* istate, int* iopt, double* rwork, int* lrw, int* iwork,
            int* liw, sodint_jac jac, int* mf);

}  // namespace quav::ode
