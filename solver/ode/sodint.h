// The C interface of the stiff sparse integrator, exported by name from quav_solver: the driver
// sodint, its step core, its sparse structure preparation, the sparse direct solver, the message
// routines, the machine constants and the process-wide common data. Every routine follows the
// by-reference convention of the driver: scalars are passed as pointers, arrays 1-based in meaning.
#pragma once

#include "solver_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------------------------
// Callbacks.

// f(neq, t, y, ydot): stores dy/dt at (t, y) into ydot.
typedef void (*sodint_f)(int* neq, double* t, double* y, double* ydot);
// jac(neq, t, y, j, ian, jan, pdj): stores column j of the Jacobian into pdj (neq values, zeroed by
// the caller); ian and jan are the column starts and row list of the structure.
typedef void (*sodint_jac)(int* neq, double* t, double* y, int* j, int* ian, int* jan, double* pdj);
// The step core's matrix routines (prjs and slss are the ones the driver hands it).
typedef void (*sodint_pjac)(int* neq, double* y, double* yh, int* nyh, double* ewt, double* ftem,
                            double* savf, double* wk, int* iwk, sodint_f f, sodint_jac jac);
typedef void (*sodint_slvs)(double* wk, int* iwk, double* x, double* tem);

// ---------------------------------------------------------------------------------------------
// Common data: one integration at a time per process.

struct sodint_ls0001 {
  // The step core's own values and coefficient tables (209 doubles).
  double conit, crate, el[13], elco[12][13], hold, rmax, tesco[12][3];
  double ccmax, el0, h, hmin, hmxi, hu, rc, tn, uround;
  // Driver state, work-array pointers (1-based positions in rwork) and counters.
  int illin, init, lyh, lewt, lacor, lsavf, lwm, liwm, mxstep, mxhnil, nhnil, ntrep, nslast, nyh;
  int ialth, ipup, lmax, meo, nqnyh, nslp;
  int icf, ierpj, iersl, jcur, jstart, kflag, l, meth, miter, maxord, maxcor, msbp, mxncf, n, nq,
      nst, nfe, nje, nqu;
};

struct sodint_lss001 {
  // Newton-matrix values: con of the last factorisation, smallest con since the Jacobian was
  // formed, re-form threshold, the two roundoff thresholds, and seth.
  double con0, conmin, ccmxj, psmall, rbig, seth;
  // Positions (ints within the matrix work space unless named for doubles), lengths and counts.
  int iplost, iesp, istatc, iys, iba, ibian, ibjan, ibjgp, ipian, ipjan, ipjgp, ipigp, ipr, ipc, ipic,
      ipisp, iprsp, ipa, lenyh, lenyhm, lenwk, lreq, lrat, lrest, lwmin, moss, msbj, nslj, ngp, nlu,
      nnz, nsp, nzl, nzu;
};

struct sodint_eh0001 {
  int mesflg, lunit;
};

QUAV_SOLVER_API struct sodint_ls0001 LS0001;
QUAV_SOLVER_API struct sodint_lss001 LSS001;
QUAV_SOLVER_API struct sodint_eh0001 EH0001;

// The messages of one integration, one line after each newline, at most 1000 characters.
QUAV_SOLVER_API char errorMessage[1001];

// ---------------------------------------------------------------------------------------------
// Driver, messages, machine constants.

QUAV_SOLVER_API void sodint(sodint_f f, int* neq, double* y, double* t, double* tout, int* itol,
                            double* rtol, double* atol, int* itask, int* istate, int* iopt,
                            double* rwork, int* lrw, int* iwork, int* liw, sodint_jac jac, int* mf);
QUAV_SOLVER_API void xerrwv(const char* msg, int* nmes, int* nerr, int* level, int* ni, int* i1,
                            int* i2, int* nr, double* r1, double* r2);
QUAV_SOLVER_API void appenderrormessage(const char* text, int length);
QUAV_SOLVER_API double d1mach(int* i);

// ---------------------------------------------------------------------------------------------
// Step core.

QUAV_SOLVER_API void stode(int* neq, double* y, double* yh, int* nyh, double* yh1, double* ewt,
                           double* savf, double* acor, double* wm, int* iwm, sodint_f f,
                           sodint_jac jac, sodint_pjac pjac, sodint_slvs slvs);
QUAV_SOLVER_API void cfode(int* meth, double* elco, double* tesco);
QUAV_SOLVER_API void prjs(int* neq, double* y, double* yh, int* nyh, double* ewt, double* ftem,
                          double* savf, double* wk, int* iwk, sodint_f f, sodint_jac jac);
QUAV_SOLVER_API void slss(double* wk, int* iwk, double* x, double* tem);
QUAV_SOLVER_API void intdy(double* t, int* k, double* yh, int* nyh, double* dky, int* iflag);
QUAV_SOLVER_API void ewset(int* n, int* itol, double* rtol, double* atol, double* ycur, double* ewt);
QUAV_SOLVER_API double vnorm(int* n, double* v, double* w);

// ---------------------------------------------------------------------------------------------
// Sparse structure preparation.

QUAV_SOLVER_API void iprep(int* neq, double* y, double* rwork, int* ia, int* ja, int* ipflag,
                           sodint_f f, sodint_jac jac);
QUAV_SOLVER_API void prep(int* neq, double* y, double* yh, double* savf, double* ewt, double* ftem,
                          int* ia, int* ja, double* wk, int* iwk, int* ipper, sodint_f f,
                          sodint_jac jac);
QUAV_SOLVER_API void jgroup(int* n, int* ia, int* ja, int* maxg, int* ngrp, int* igp, int* jgp,
                            int* incl, int* jdone, int* ier);
QUAV_SOLVER_API void cntnzu(int* n, int* ia, int* ja, int* nzsut);
QUAV_SOLVER_API void adjlr(int* n, int* isp, int* ldif);

// ---------------------------------------------------------------------------------------------
// Sparse ordering and direct solve. The work spaces isp (ints) and rsp (doubles) are one run of
// storage; isp may sit at or before rsp, never after it.

QUAV_SOLVER_API void cdrv(int* n, int* r, int* c, int* ic, int* ia, int* ja, double* a, double* b,
                          double* z, int* nsp, int* isp, double* rsp, int* esp, int* path, int* flag);
QUAV_SOLVER_API void nroc(int* n, int* ic, int* ia, int* ja, double* a, int* jar, double* ar, int* p,
                          int* flag);
QUAV_SOLVER_API void nsfc(int* n, int* r, int* ic, int* ia, int* ja, int* jlmax, int* il, int* jl,
                          int* ijl, int* jumax, int* iu, int* ju, int* iju, int* q, int* ira, int* jra,
                          int* irac, int* irl, int* jrl, int* iral, int* jral, int* flag);
QUAV_SOLVER_API void nnfc(int* n, int* r, int* c, int* ic, int* ia, int* ja, double* a, double* z,
                          double* b, int* lmax, int* il, int* jl, int* ijl, double* l, double* d,
                          int* umax, int* iu, int* ju, int* iju, double* u, double* row, double* tmp,
                          int* irl, int* jrl, int* flag);
QUAV_SOLVER_API void nnsc(int* n, int* r, int* c, int* il, int* jl, int* ijl, double* l, double* d,
                          int* iu, int* ju, int* iju, double* u, double* z, double* b, double* tmp);
QUAV_SOLVER_API void nntc(int* n, int* r, int* c, int* il, int* jl, int* ijl, double* l, double* d,
                          int* iu, int* ju, int* iju, double* u, double* z, double* b, double* tmp);
QUAV_SOLVER_API void odrv(int* n, int* ia, int* ja, double* a, int* p, int* ip, int* nsp, int* isp,
                          int* path, int* flag);
QUAV_SOLVER_API void md(int* n, int* ia, int* ja, int* max, int* v, int* l, int* head, int* last,
                        int* next, int* flag);
QUAV_SOLVER_API void mdi(int* n, int* ia, int* ja, int* max, int* v, int* l, int* head, int* last,
                         int* next, int* flag);
QUAV_SOLVER_API void mdm(int* vk, int* tag, int* v, int* l);
QUAV_SOLVER_API void mdp(int* num, int* vk, int* tag, int* v, int* l, int* head, int* last, int* next);
QUAV_SOLVER_API void mdu(int* vk, int* tag, int* dmin, int* v, int* l, int* head, int* last,
                         int* next);
QUAV_SOLVER_API void sro(int* n, int* ip, int* ia, int* ja, double* a, int* q, int* r, int* dflag);

#ifdef __cplusplus
}
#endif
