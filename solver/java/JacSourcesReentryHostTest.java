// Runs one case of a host's residual observer calling back into the library, named on the command
// line, in a real JVM; exits non-zero on the first mismatch. The observer is installed through native
// glue (ResidualObserver) and runs Java code at every residual test of a steady-state solve.
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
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

    private static int solve(long[] h, double[] masses) throws QUAVException {
        return steady.solve(h[0], h[1], 1e-13, 1000, 1.0, masses);
    }

    private static String refused(String call) {
        return call + " cannot be called while this thread is inside solve: a call back into the solver library is refused.";
    }

    // Runs the call on a thread of its own and waits for it a bounded time: a call that waits for
    // the library's lock for good fails the case instead of hanging the test.
    private static Throwable onAnotherThread(Call call, String what) throws InterruptedException {
        AtomicReference<Throwable> thrown = new AtomicReference<>();
        Thread thread = new Thread(() -> {
            try {
                call.run();
            } catch (Throwable e) {
                thrown.set(e);
            }
        });
        thread.setDaemon(true);
        thread.start();
        thread.join(WAIT_MS);
        check(!thread.isAlive(), what + " has not returned after " + WAIT_MS / 1000 + " s: it hangs");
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

    public static void main(String[] args) throws Exception {
        check(args.length == 1, "usage: JacSourcesReentryHostTest <case>");
        switch (args[0]) {
            case "observerCallsBack": observerCallsBack(); break;
            case "observerThrows": observerThrows(); break;
            default: check(false, "unknown case " + args[0]);
        }
        // A thread still waiting in the library would keep the JVM alive.
        System.exit(0);
    }
}
