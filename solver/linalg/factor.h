// The incomplete factorisation without fill-in, ILU(0), of a square sparse matrix, kept with the
// matrix's storage once computed.
#pragma once

#include "qmatrix.h"

// The factor F of A, computed on the first call and returned unchanged by later ones (it is not
// refreshed when A's values change). F has A's pattern, the pivots on its diagonal and the unscaled
// factor entries off it: M = (D_F + L_F)·D_F^-1·(D_F + U_F), and for a symmetric A stored by rows
// (factored from its last row up) M = (D_F + U_F)·D_F^-1·(D_F + L_F); M equals A on A's pattern.
// A non-symmetric A needs a symmetric pattern (error 11), and A's three multipliers must be equal
// (error 11); a missing or zero diagonal raises error 9, a vanishing pivot error 10. After an error
// nothing is kept, and nullptr is returned.
QUAV_SOLVER_API QMatrix* ILUFactor(QMatrix* A);
