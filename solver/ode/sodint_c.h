// The dynamic-solve bridge's process-wide data, exported by name with C linkage: the problem and
// host environment of the solve under way, the exception text buffer, and the integer settings every
// solve hands to sodint by reference. The integrator's message collector, errorMessage, is in sodint.h.
#pragma once

#include <jni.h>

#include "solver_export.h"

struct SolverState;

// The problem and the host environment of the solve_c call under way; null between calls. The
// right-hand side and Jacobian routines reach the problem only through currentState.
QUAV_SOLVER_API struct SolverState* currentState;
QUAV_SOLVER_API JNIEnv* currentEnv;

// The text of the exception a failed integration throws: the failure's own text, then two blanks
// and the collected messages.
enum { FinalErrorMessageLength = 1250 };
QUAV_SOLVER_API char finalErrorMessage[FinalErrorMessageLength];

// Scalar tolerances, integration to tout, optional inputs present, backward differentiation with
// the Jacobian from jac and its structure found by calling jac.
QUAV_SOLVER_API int itol;
QUAV_SOLVER_API int itask;
QUAV_SOLVER_API int iopt;
QUAV_SOLVER_API int mf;
