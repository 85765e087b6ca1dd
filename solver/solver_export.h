// Marks the routines that quav_solver exports by name: C linkage, visible from the shared library.
// Everything else in the library stays hidden.
#pragma once

#ifdef __cplusplus
#define QUAV_SOLVER_API extern "C" __attribute__((visibility("default")))
#else
#define QUAV_SOLVER_API __attribute__((visibility("default")))
#endif
