// The integrator's process-wide common data: the driver and step core state (LS0001), the sparse
// Newton-matrix state (LSS001) and the message unit block (EH0001, kept for the interface only).
#include <cstddef>

#include "sodint.h"

static_assert(offsetof(sodint_ls0001, ccmax) == 209 * sizeof(double), "209 step-core doubles");
static_assert(offsetof(sodint_ls0001, illin) == 218 * sizeof(double), "218 doubles, then the ints");
static_assert(offsetof(sodint_ls0001, nqu) == 218 * sizeof(double) + 38 * sizeof(int), "39 ints");
static_assert(offsetof(sodint_lss001, iplost) == 6 * sizeof(double), "6 doubles, then the ints");
static_assert(offsetof(sodint_lss001, nzu) == 6 * sizeof(double) + 33 * sizeof(int), "34 ints");

// Visible from the library by their declarations in sodint.h.
extern "C" {
struct sodint_ls0001 LS0001 = {};
struct sodint_lss001 LSS001 = {};
struct sodint_eh0001 EH0001 = {1, 6};
}
