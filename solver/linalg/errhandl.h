// The layer's one process-wide pending error: its codes, how it is raised, read, cleared and described.
#pragma once

#include <cstdio>

#include "solver_export.h"

// Codes of the pending error (0 = none).
enum LAErrorCode {
  LANoError = 0,
  LAOutOfMemory = 1,
  LANotLValue = 2,
  LADimensionMismatch = 3,
  LAIndexOutOfRange = 4,
  LALowerTriangleStored = 5,
  LANotCombinable = 6,
  LANoInverse = 7,
  LANotSorted = 8,
  LAZeroInDiagonal = 9,
  LAZeroPivot = 10,
  LAILUStructure = 11,
  LASolverFailed = 12,
  LAUserBreak = 13
};

// Records a new pending error, replacing any earlier one with its procedure and object names.
// Object names that are absent or empty are not kept.
QUAV_SOLVER_API void LAError(int code, const char* procName, const char* object1Name,
                             const char* object2Name, const char* object3Name);
QUAV_SOLVER_API int LAResult(void);
// Sets the code to 0; the names stay until the next LAError.
QUAV_SOLVER_API void ClearLAResult(void);
// An outside request to stop: code 13 without names.
QUAV_SOLVER_API void LABreak(void);
// "in <proc> for <objects>:" and the code's description, each line ended; nothing without an error.
QUAV_SOLVER_API void WriteLAErrDescr(FILE* stream);

// The description WriteLAErrDescr prints for a code (nullptr outside 1..13).
const char* LAErrorDescription(int code);
// The text a host exception carries for a code: codes 1..12 have their own, every other code
// (13 included) reads "Unknown linear algebra error".
const char* LAExceptionText(int code);
