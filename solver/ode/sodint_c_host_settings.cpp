// Helper library of the host tests: sets quav_solver's exported itask, as a native part of a host
// may, so that the tests can see what solve_c returns when an integration stops short of tout.
#include <jni.h>

#include "sodint_c.h"

extern "C" JNIEXPORT void JNICALL Java_SolverSettings_setItask(JNIEnv*, jclass, jint value) { itask = value; }
