// Runs one case of a host's residual observer calling back into the library, named on the command
// line, in a real JVM; exits non-zero on the first mismatch. The observer is installed through native
// glue (ResidualObserver) and runs Java code at every residual test of a steady-state solve.
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import vel.zelk.quav.cudral.JacSourcesDynamic;
import vel.zelk.quav.cudral.JacSourcesSteadyState;
import vel.zelk.quav.util.QUAVException;

public class JacSourcesReentryHostTest extends HostTestSupport {
    private static final JacSourcesSteadyState steady = new JacSourcesSteadyState();
    private static final JacSourcesDynamic dynamic = new JacSourcesDynamic();
    private static final double FILL = 7.5;  // marks result elements the library must not touch
    private static final long WAIT_MS = 20_000;  // far beyond any of these solves: a call that waits so long hangs

    // J = [[-2, 1], [1, -2]], s = (1, 1): J·m + s = 0 gives m = (1, 1) by hand. Gauss-Seidel (omega 1)
    // reduces the error fourfold per sweep, so an accuracy of 1e-13 takes about twenty residual tests.
    private static long[] coupledPair() throws QUAVException {
        return new long[] {matrix(new int[][] {{0, 1}, {0, 1}}, new double[][] {{-2, 1}, {1, -2}}), vector(1, 1)};
    }

    // J = [[-1, 0], [1, -2]] (compartment 0 passes all it loses to 1, which loses at rate 2), s = (2, 0):
    // -m0 + 2 = 0 and m0 - 2·m1 = 0 give m = (2, 1) by hand.
    private static long[] passingPair() throws QUAVException {
        return new long[] {matrix(new int[][] {{0, 1}, {1}}, new double[][] {{-1, 1}, {-2}}), vector(2, 0)};
    }

    private static int solve(long[] h, double[] masses) throws QUAVException {
        return steady.solve(h[0], h[1], 1e-13, 1000, 1.0, masses);
    }

    // A solve's answer: two compartments kept, the masses within 1e-12 of those worked by hand (the
    // residual test at 1e-13 of |s| bounds the error of these well-conditioned pairs far below that),
    // and the array's third element, beyond the Jacobian's dimension, untouched.
    private static void checkSolved(int kept, double[] masses, double m0, double m1, String what) {
        check(kept == 2 && Math.abs(masses[0] - m0) < 1e-12 && Math.abs(masses[1] - m1) < 1e-12 && masses[2] == FILL,
                what + ": " + kept + ", " + Arrays.toString(masses));
    }

    private static String refused(String call) {
        return call + " cannot be called while this thread is inside solve: a call back into the solver library is refused.";
    }

    private interface Body {
        void run() throws Exception;
    }

    // Starts the body on a thread of its own; what it throws is kept in `thrown`.
    private static Thread start(Body body, AtomicReference<Throwable> thrown) {
        Thread thread = new Thread(() -> {
            try {
                body.run();
            } catch (Throwable e) {
                thrown.set(e);
            }
        });
        thread.setDaemon(true);
        thread.start();
        return thread;
    }

    // Waits for the thread a bounded time: a call that waits for the library's lock for good fails
    // the case instead of hanging the test.
    private static void finish(Thread thread, String what) throws InterruptedException {
        thread.join(WAIT_MS);
        check(!thread.isAlive(), what + " has not returned after " + WAIT_MS / 1000 + " s: it hangs");
    }

    // Runs the call on a thread of its own and waits for it a bounded time.
    private static Throwable onAnotherThread(Call call, String what) throws InterruptedException {
        AtomicReference<Throwable> thrown = new AtomicReference<>();
        finish(start(call::run, thrown), what);
        return thrown.get();
    }

    // ---------------------------------------------------------------------------------------------
    // Cases

    // At every residual test the observer calls each entry point of the library: every one is
    // refused with its own name, the outer solve returns the masses it returns without an observer,
    // bit for bit, and the library then serves other threads as before.
    private static void observerCallsBack() throws Exception {
        long[] h = coupledPair();
        double[] expected = new double[2];
        check(solve(h, expected) == 2, "solve without an observer");
        check(Math.abs(expected[0] - 1) < 1e-12 && Math.abs(expected[1] - 1) < 1e-12, "masses " + Arrays.toString(expected));
        long state = dynamic.initialize(2, 4, 1e-12, 1e-8, 0, h[0], h[1]);
        check(state > 0, "initialize");
        double[] y = new double[2];

        Map<String, Call> calls = new LinkedHashMap<>();
        calls.put("createMatrix", () -> jac.createMatrix(1));
        calls.put("releaseMatrix", () -> { jac.releaseMatrix(h[0]); return null; });
        calls.put("setColumnLength", () -> { jac.setColumnLength(h[0], 0, 1); return null; });
        calls.put("setEntryRow", () -> { jac.setEntryRow(h[0], 0, 0, 1); return null; });
        calls.put("setMatrixValue", () -> { jac.setMatrixValue(h[0], 0, 0, -3); return null; });
        calls.put("getEntryValue", () -> jac.getEntryValue(h[0], 0, 0));
        calls.put("getElement", () -> jac.getElement(h[0], 0, 0));
        calls.put("createVector", () -> jac.createVector(1));
        calls.put("releaseVector", () -> { jac.releaseVector(h[1]); return null; });
        calls.put("setSourceValue", () -> { jac.setSourceValue(h[1], 0, 5); return null; });
        calls.put("getSourceValue", () -> jac.getSourceValue(h[1], 0));
        calls.put("zeroSources", () -> { jac.zeroSources(h[1]); return null; });
        calls.put("solve", () -> solve(h, new double[2]));
        calls.put("initialize", () -> dynamic.initialize(2, 4, 1e-12, 1e-8, 0, h[0], h[1]));
        calls.put("solve_c", () -> dynamic.solve_c(0, 1, y, state));
        calls.put("c_cleanup", () -> { dynamic.c_cleanup(state); return null; });

        List<String> mismatches = new ArrayList<>();
        AtomicInteger tests = new AtomicInteger();
        ResidualObserver.set((iter, rNorm, bNorm, method) -> {
            tests.incrementAndGet();
            if (method != 1) mismatches.add("method " + method + " at test " + iter);
            for (Map.Entry<String, Call> call : calls.entrySet()) {
                try {
                    Object r = call.getValue().run();
                    mismatches.add(call.getKey() + " returned " + r + " at test " + iter);
                } catch (QUAVException e) {
                    if (!refused(call.getKey()).equals(e.getMessage())) mismatches.add(e.getMessage());
                }
            }
        });
        double[] masses = {FILL, FILL, FILL};
        int[] kept = new int[1];
        Throwable thrown = onAnotherThread(() -> kept[0] = solve(h, masses), "the solve whose observer calls back");
        ResidualObserver.set(null);
        check(thrown == null, "the outer solve threw " + thrown);
        check(mismatches.isEmpty(), "calls from the observer: " + mismatches);
        check(tests.get() > 2, tests.get() + " residual tests");
        check(kept[0] == 2 && masses[0] == expected[0] && masses[1] == expected[1] && masses[2] == FILL,
                "outer solve: " + kept[0] + ", " + Arrays.toString(masses));

        // Nothing the refused calls named was done, and another thread is served.
        Throwable later = onAnotherThread(() -> {
            double[] again = new double[2];
            check(solve(h, again) == 2 && Arrays.equals(again, expected), "a later solve: " + Arrays.toString(again));
            check(jac.getSourceValue(h[1], 0) == 1 && jac.getElement(h[0], 0, 0) == -2, "the problem was changed");
            double[] z = new double[2];
            check(dynamic.solve_c(0, 1, z, state) == 2 && z[0] > 0, "a later dynamic interval: " + Arrays.toString(z));
            return null;
        }, "a later call from another thread");
        check(later == null, "a later call threw " + later);
        dynamic.c_cleanup(state);
        jac.releaseMatrix(h[0]);
        jac.releaseVector(h[1]);
    }

    // An observer that leaves an exception pending: the solve stops at that test (the observer is
    // not called again), returns with that very exception and leaves the result array untouched.
    private static void observerThrows() throws Exception {
        long[] h = coupledPair();
        double[] expected = new double[2];
        check(solve(h, expected) == 2, "solve without an observer");
        IllegalStateException own = new IllegalStateException("the observer stops the solve");
        // The test at which the observer throws, and what it throws: its own exception, or the
        // refusal of a call back into the library that it does not catch.
        Object[][] cases = {
            {3, own, null},
            {2, null, refused("getSourceValue")},
        };
        for (Object[] c : cases) {
            int stopAt = (Integer) c[0];
            AtomicInteger tests = new AtomicInteger();
            ResidualObserver.set((iter, rNorm, bNorm, method) -> {
                tests.incrementAndGet();
                if (iter < stopAt) return;
                if (c[1] != null) throw (IllegalStateException) c[1];
                jac.getSourceValue(h[1], 0);
            });
            double[] masses = {FILL, FILL};
            Throwable thrown = onAnotherThread(() -> solve(h, masses), "the solve whose observer throws");
            ResidualObserver.set(null);
            if (c[1] != null) {
                check(thrown == own, "the solve threw " + thrown + ", not the observer's exception");
            } else {
                check(thrown instanceof QUAVException && c[2].equals(thrown.getMessage()), "the solve threw " + thrown);
            }
            check(tests.get() == stopAt + 1, "the observer was called " + tests.get() + " times, stopping at test " + stopAt);
            check(masses[0] == FILL && masses[1] == FILL, "the result array was written: " + Arrays.toString(masses));

            double[] again = new double[2];
            check(solve(h, again) == 2 && Arrays.equals(again, expected), "the solve after: " + Arrays.toString(again));
        }
        jac.releaseMatrix(h[0]);
        jac.releaseVector(h[1]);
    }

    // At its first call inside a solve the observer chains a native observer of the host's to the one
    // it finds in RTCAuxProc, which is its own (the library's watch never shows there): from then on
    // every test calls the chain, which calls the observer, and that solve and three later ones
    // return their masses.
    private static void observerChains() throws Exception {
        long[] h = coupledPair();
        List<String> mismatches = Collections.synchronizedList(new ArrayList<>());
        AtomicInteger calls = new AtomicInteger();
        ResidualObserver.set((iter, rNorm, bNorm, method) -> {
            if (calls.incrementAndGet() > 1) return;
            String found = ResidualObserver.current();
            if (!"observe".equals(found)) mismatches.add("RTCAuxProc held " + found + " inside the solve");
            ResidualObserver.chain();
        });
        for (int round = 1; round <= 4; round++) {
            double[] masses = {FILL, FILL, FILL};
            int[] kept = new int[1];
            int callsBefore = calls.get();
            long chainBefore = ResidualObserver.chainCalls();
            Throwable thrown = onAnotherThread(() -> kept[0] = solve(h, masses), "solve " + round);
            check(thrown == null, "solve " + round + " threw " + thrown);
            checkSolved(kept[0], masses, 1, 1, "solve " + round);
            long chained = ResidualObserver.chainCalls() - chainBefore;
            // Every test after the chain was installed (the first solve's first is before) went
            // through it to the observer.
            int observed = calls.get() - callsBefore - (round == 1 ? 1 : 0);
            check(chained > 0 && chained == observed, "solve " + round + ": the chain was called " + chained
                    + " times, the observer " + observed + " times after it was installed");
        }
        check(mismatches.isEmpty(), mismatches.toString());
        check("chain".equals(ResidualObserver.current()), "RTCAuxProc holds " + ResidualObserver.current() + " after the solves");
        ResidualObserver.set(null);
        jac.releaseMatrix(h[0]);
        jac.releaseVector(h[1]);
    }

    // While thread A is inside a solve (its observer waits at its first call), thread B saves what
    // RTCAuxProc holds, installs its own chain, solves a problem of its own and restores what it saved.
    // A's later tests call B's chain, as whatever RTCAuxProc holds at a test is called; B's solve
    // waits for A's to end; both return their masses, and a later solve too, with A's observer back.
    private static void observerOfAnotherThread() throws Exception {
        long[] a = coupledPair();
        long[] b = passingPair();
        CountDownLatch aInside = new CountDownLatch(1);
        CountDownLatch bInstalled = new CountDownLatch(1);
        List<String> mismatches = Collections.synchronizedList(new ArrayList<>());
        AtomicInteger aLater = new AtomicInteger();  // A's tests after its first
        AtomicInteger others = new AtomicInteger();  // tests of B's solve and of the later one
        AtomicReference<Thread> threadA = new AtomicReference<>();
        ResidualObserver.set((iter, rNorm, bNorm, method) -> {
            if (Thread.currentThread() != threadA.get()) {
                others.incrementAndGet();
            } else if (aInside.getCount() > 0) {
                String found = ResidualObserver.current();
                if (!"observe".equals(found)) mismatches.add("RTCAuxProc held " + found + " inside A's solve");
                aInside.countDown();
                if (!bInstalled.await(WAIT_MS, TimeUnit.MILLISECONDS)) mismatches.add("B did not install its chain");
            } else {
                aLater.incrementAndGet();
            }
        });

        double[] massesA = {FILL, FILL, FILL};
        int[] keptA = new int[1];
        AtomicReference<Throwable> thrownA = new AtomicReference<>();
        Thread solvingA = start(() -> {
            threadA.set(Thread.currentThread());
            keptA[0] = solve(a, massesA);
        }, thrownA);
        double[] massesB = {FILL, FILL, FILL};
        int[] keptB = new int[1];
        AtomicReference<Throwable> thrownB = new AtomicReference<>();
        Thread threadB = start(() -> {
            if (!aInside.await(WAIT_MS, TimeUnit.MILLISECONDS)) throw new IllegalStateException("A never reached its observer");
            ResidualObserver.chain();
            bInstalled.countDown();
            keptB[0] = solve(b, massesB);
            ResidualObserver.unchain();
        }, thrownB);
        finish(solvingA, "thread A's solve");
        finish(threadB, "thread B's solve");
        check(thrownA.get() == null && thrownB.get() == null, "the solves threw " + thrownA.get() + ", " + thrownB.get());
        checkSolved(keptA[0], massesA, 1, 1, "thread A's solve");
        checkSolved(keptB[0], massesB, 2, 1, "thread B's solve");
        check(mismatches.isEmpty(), mismatches.toString());
        // Every test from B's install to its restore, on A and on B, went through the chain.
        long chained = ResidualObserver.chainCalls();
        check(aLater.get() > 0 && others.get() > 0 && chained == aLater.get() + others.get(),
                "the chain was called " + chained + " times; the observer " + aLater.get() + " times on A after B's install, "
                        + others.get() + " times on B");
        check("observe".equals(ResidualObserver.current()), "RTCAuxProc holds " + ResidualObserver.current() + " after B restored it");

        double[] masses = {FILL, FILL, FILL};
        int[] kept = new int[1];
        int before = others.get();
        Throwable thrown = onAnotherThread(() -> kept[0] = solve(a, masses), "a later solve");
        check(thrown == null, "a later solve threw " + thrown);
        checkSolved(kept[0], masses, 1, 1, "a later solve");
        check(others.get() > before && ResidualObserver.chainCalls() == chained,
                "a later solve: the observer was called " + (others.get() - before) + " times, the chain "
                        + (ResidualObserver.chainCalls() - chained));
        ResidualObserver.set(null);
        for (long[] h : new long[][] {a, b}) {
            jac.releaseMatrix(h[0]);
            jac.releaseVector(h[1]);
        }
    }

    // An observer that installs itself again at its first call and throws from its third: it is
    // watched as the one installed before the solve, so the solve stops at the third call (the library
    // calls the glue no more), returns with that call's exception and leaves the result array untouched.
    private static void observerReinstallsItself() throws Exception {
        long[] h = coupledPair();
        AtomicInteger calls = new AtomicInteger();
        long glueBefore = ResidualObserver.observeCalls();
        ResidualObserver.set((iter, rNorm, bNorm, method) -> {
            int call = calls.incrementAndGet();
            if (call == 1) ResidualObserver.reinstall();
            if (call >= 3) throw new IllegalStateException("thrown at call " + call);
        });
        double[] masses = {FILL, FILL, FILL};
        Throwable thrown = onAnotherThread(() -> solve(h, masses), "the solve whose observer reinstalls itself");
        ResidualObserver.set(null);
        check(thrown instanceof IllegalStateException && "thrown at call 3".equals(thrown.getMessage()),
                "the solve threw " + thrown + ", not the third call's exception");
        long glueCalls = ResidualObserver.observeCalls() - glueBefore;
        check(calls.get() == 3 && glueCalls == 3, "the observer was called " + glueCalls + " times, its Java part " + calls.get());
        check(masses[0] == FILL && masses[1] == FILL && masses[2] == FILL, "the result array was written: " + Arrays.toString(masses));

        double[] again = {FILL, FILL, FILL};
        int[] kept = new int[1];
        Throwable later = onAnotherThread(() -> kept[0] = solve(h, again), "the solve after");
        check(later == null, "the solve after threw " + later);
        checkSolved(kept[0], again, 1, 1, "the solve after");
        jac.releaseMatrix(h[0]);
        jac.releaseVector(h[1]);
    }

    public static void main(String[] args) throws Exception {
        check(args.length == 1, "usage: JacSourcesReentryHostTest <case>");
        switch (args[0]) {
            case "observerCallsBack": observerCallsBack(); break;
            case "observerThrows": observerThrows(); break;
            case "observerChains": observerChains(); break;
            case "observerOfAnotherThread": observerOfAnotherThread(); break;
            case "observerReinstallsItself": observerReinstallsItself(); break;
            default: check(false, "unknown case " + args[0]);
        }
        // A thread still waiting in the library would keep the JVM alive.
        System.exit(0);
    }
}
