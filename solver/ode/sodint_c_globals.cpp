// The dynamic-solve bridge's exported data (declared in sodint_c.h).
#include "sodint_c.h"

extern "C" {
struct SolverState* currentState = nullptr;
JNIEnv* currentEnv = nullptr;
char finalErrorMessage[FinalErrorMessageLength] = "";
int itol = 1;
int itask = 1;
int iopt = 1;
int mf = 121;
}
