// The routines of the integrator exported by name: thin C entry points over the C++ core, which
// takes its ints by value and its integer arrays as IntView.
#include "driver.h"
#include "ordering.h"
#include "sodint.h"
#include "sparse_lu.h"
#include "step_core.h"
#include "structure_prep.h"

using quav::ode::IntView;

// ---------------------------------------------------------------------------------------------
// Driver and step core.

QUAV_SOLVER_API void sodint(sodint_f f, int* neq, double* y, double* t, double* tout, int* itol,
                            double* rtol, double* atol, int* itask, int* istate, int* iopt,
                            double* rwork, int* lrw, int* iwork, int* liw, sodint_jac jac, int* mf) {
  quav::ode::sodint(f, neq, y, t, tout, itol, rtol, atol, itask, istate, iopt, rwork, lrw, iwork, liw,
                    jac, mf);
}

QUAV_SOLVER_API void stode(int* neq, double* y, double* yh, int* nyh, double* /*yh1*/, double* ewt,
                           double* savf, double* acor, double* wm, int* iwm, sodint_f f,
                           sodint_jac jac, sodint_pjac pjac, sodint_slvs slvs) {
  // The core takes nyh by value and has no yh1 parameter, so the yh1 argument is accepted here
  // only to keep the exported signature and is never read.
  quav::ode::stode(neq, y, yh, *nyh, ewt, savf, acor, wm, iwm, f, jac, pjac, slvs);
}

QUAV_SOLVER_API void cfode(int* meth, double* elco, double* tesco) {
  // A meth of 2 fills BDF orders 1 to 5, and any other value fills Adams orders 1 to 12. Order q
  // uses elco[13(q−1)…] and tesco[3(q−1)…], so Adams needs 156 and 36 doubles.
  quav::ode::cfode(*meth, elco, tesco);
}

QUAV_SOLVER_API void prjs(int* neq, double* y, double* yh, int* nyh, double* ewt, double* ftem,
                          double* savf, double* wk, int* iwk, sodint_f f, sodint_jac jac) {
  // With miter 3 this forms the diagonal estimate instead. Otherwise a failed factorisation is
  // mapped from iys through (iys−1)/n. For example, n = 50 and iys = 401 give kind 8, so ierpj
  // becomes 1; kind 10 gives −1, and any other kind gives −2.
  quav::ode::prjs(neq, y, yh, *nyh, ewt, ftem, savf, wk, IntView(iwk), f, jac);
}

QUAV_SOLVER_API void slss(double* wk, int* iwk, double* x, double* tem) {
  // tem is forwarded but the core ignores it. The solve runs through cdrv path 4 on the stored
  // columns, or, for miter 3, rescales the diagonal when h·l0 has changed since it was formed.
  quav::ode::slss(wk, IntView(iwk), x, tem);
}

QUAV_SOLVER_API void intdy(double* t, int* k, double* yh, int* nyh, double* dky, int* iflag) {
  quav::ode::intdy(*t, *k, yh, *nyh, dky, *iflag);
}

QUAV_SOLVER_API void ewset(int* n, int* itol, double* rtol, double* atol, double* ycur, double* ewt) {
  quav::ode::ewset(*n, *itol, rtol, atol, ycur, ewt);
}

// The norm is returned straight from the core, with no output argument.
QUAV_SOLVER_API double vnorm(int* n, double* v, double* w) { return quav::ode::vnorm(*n, v, w); }

// ---------------------------------------------------------------------------------------------
// Structure preparation.

QUAV_SOLVER_API void iprep(int* neq, double* y, double* rwork, int* ia, int* ja, int* ipflag,
                           sodint_f f, sodint_jac jac) {
  quav::ode::iprep(neq, y, rwork, IntView(ia), IntView(ja), *ipflag, f, jac);
}

QUAV_SOLVER_API void prep(int* neq, double* y, double* yh, double* savf, double* ewt, double* ftem,
                          int* ia, int* ja, double* wk, int* iwk, int* ipper, sodint_f f,
                          sodint_jac jac) {
  quav::ode::prep(neq, y, yh, savf, ewt, ftem, IntView(ia), IntView(ja), wk, IntView(iwk), *ipper, f,
                  jac);
}

QUAV_SOLVER_API void jgroup(int* n, int* ia, int* ja, int* maxg, int* ngrp, int* igp, int* jgp,
                            int* incl, int* jdone, int* ier) {
  quav::ode::jgroup(*n, IntView(ia), IntView(ja), *maxg, *ngrp, IntView(igp), IntView(jgp),
                    IntView(incl), IntView(jdone), *ier);
}

QUAV_SOLVER_API void cntnzu(int* n, int* ia, int* ja, int* nzsut) {
  *nzsut = quav::ode::cntnzu(*n, IntView(ia), IntView(ja));
}

// ldif likewise receives the core's return value.
QUAV_SOLVER_API void adjlr(int* n, int* isp, int* ldif) { *ldif = quav::ode::adjlr(*n, IntView(isp)); }

// ---------------------------------------------------------------------------------------------
// Sparse ordering and direct solve.

QUAV_SOLVER_API void cdrv(int* n, int* r, int* c, int* ic, int* ia, int* ja, double* a, double* b,
                          double* z, int* nsp, int* isp, double* rsp, int* esp, int* path, int* flag) {
  quav::ode::cdrv(*n, IntView(r), IntView(c), IntView(ic), IntView(ia), IntView(ja), a, b, z, *nsp,
                  IntView(isp), rsp, *esp, *path, *flag);
}

QUAV_SOLVER_API void nroc(int* n, int* ic, int* ia, int* ja, double* a, int* jar, double* ar, int* p,
                          int* flag) {
  quav::ode::nroc(*n, IntView(ic), IntView(ia), IntView(ja), a, IntView(jar), ar, IntView(p), *flag);
}

QUAV_SOLVER_API void nsfc(int* n, int* r, int* ic, int* ia, int* ja, int* jlmax, int* il, int* jl,
                          int* ijl, int* jumax, int* iu, int* ju, int* iju, int* q, int* ira, int* jra,
                          int* irac, int* irl, int* jrl, int* iral, int* jral, int* flag) {
  quav::ode::nsfc(*n, IntView(r), IntView(ic), IntView(ia), IntView(ja), *jlmax, IntView(il),
                  IntView(jl), IntView(ijl), *jumax, IntView(iu), IntView(ju), IntView(iju), IntView(q),
                  IntView(ira), IntView(jra), IntView(irac), IntView(irl), IntView(jrl), IntView(iral),
                  IntView(jral), *flag);
}

QUAV_SOLVER_API void nnfc(int* n, int* r, int* c, int* ic, int* ia, int* ja, double* a, double* z,
                          double* b, int* lmax, int* il, int* jl, int* ijl, double* l, double* d,
                          int* umax, int* iu, int* ju, int* iju, double* u, double* row, double* tmp,
                          int* irl, int* jrl, int* flag) {
  quav::ode::nnfc(*n, IntView(r), IntView(c), IntView(ic), IntView(ia), IntView(ja), a, z, b, *lmax,
                  IntView(il), IntView(jl), IntView(ijl), l, d, *umax, IntView(iu), IntView(ju),
                  IntView(iju), u, row, tmp, IntView(irl), IntView(jrl), *flag);
}

QUAV_SOLVER_API void nnsc(int* n, int* r, int* c, int* il, int* jl, int* ijl, double* l, double* d,
                          int* iu, int* ju, int* iju, double* u, double* z, double* b, double* tmp) {
  quav::ode::nnsc(*n, IntView(r), IntView(c), IntView(il), IntView(jl), IntView(ijl), l, d, IntView(iu),
                  IntView(ju), IntView(iju), u, z, b, tmp);
}

QUAV_SOLVER_API void nntc(int* n, int* r, int* c, int* il, int* jl, int* ijl, double* l, double* d,
                          int* iu, int* ju, int* iju, double* u, double* z, double* b, double* tmp) {
  quav::ode::nntc(*n, IntView(r), IntView(c), IntView(il), IntView(jl), IntView(ijl), l, d, IntView(iu),
                  IntView(ju), IntView(iju), u, z, b, tmp);
}

QUAV_SOLVER_API void odrv(int* n, int* ia, int* ja, double* a, int* p, int* ip, int* nsp, int* isp,
                          int* path, int* flag) {
  quav::ode::odrv(*n, IntView(ia), IntView(ja), a, IntView(p), IntView(ip), *nsp, IntView(isp), *path,
                  *flag);
}

QUAV_SOLVER_API void md(int* n, int* ia, int* ja, int* max, int* v, int* l, int* head, int* last,
                        int* next, int* flag) {
  // The core runs the full ordering with indexing of full vertices enabled, used only when at most
  // four vertices start with degree n. On success next(i) holds the elimination position of vertex
  // i and last(k) holds the vertex eliminated k-th. Running out of node storage while building row
  // k sets flag to 9n + k, for example 93 for n = 10, k = 3.
  quav::ode::md(*n, IntView(ia), IntView(ja), *max, IntView(v), IntView(l), IntView(head), IntView(last),
                IntView(next), *flag);
}

QUAV_SOLVER_API void mdi(int* n, int* ia, int* ja, int* max, int* v, int* l, int* head, int* last,
                         int* next, int* flag) {
  // Only the adjacency and degree lists are built here; the node count the core computes is
  // discarded, and flag is 0 on success.
  quav::ode::mdi(*n, IntView(ia), IntView(ja), *max, IntView(v), IntView(l), IntView(head),
                 IntView(last), IntView(next), *flag);
}

QUAV_SOLVER_API void mdm(int* vk, int* tag, int* v, int* l) {
  // Merges without the full-vertex index. The caller's tag must be the mark used for the current
  // elimination, since members already carrying it are skipped.
  quav::ode::mdm(*vk, *tag, IntView(v), IntView(l));
}

QUAV_SOLVER_API void mdp(int* num, int* vk, int* tag, int* v, int* l, int* head, int* last, int* next) {
  // num is the core's reference parameter: it grows by one for each member eliminated together
  // with vk, and that member's next entry is set to the negated position.
  quav::ode::mdp(*num, *vk, *tag, IntView(v), IntView(l), IntView(head), IntView(last), IntView(next));
}

QUAV_SOLVER_API void mdu(int* vk, int* tag, int* dmin, int* v, int* l, int* head, int* last,
                         int* next) {
  // tag and dmin are written back through the core's reference parameters. tag rises once per
  // updated vertex, and dmin only ever falls to the smallest new degree.
  quav::ode::mdu(*vk, *tag, *dmin, IntView(v), IntView(l), IntView(head), IntView(last), IntView(next));
}

QUAV_SOLVER_API void sro(int* n, int* ip, int* ia, int* ja, double* a, int* q, int* r, int* dflag) {
  // Any non-zero dflag becomes true in the core's boolean.
  quav::ode::sro(*n, IntView(ip), IntView(ia), IntView(ja), a, IntView(q), IntView(r), *dflag != 0);
}
