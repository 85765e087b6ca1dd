// Runs the library from many host threads at once, as a multi-threaded host does: eight threads each
// build and solve their own problems, steady state and dynamic, again and again, while two more
// create, fill, read back and release handles and provoke errors. Every answer must be bit for bit
// the one a single thread gets, every error the one expected; any other outcome, or a crash, fails.
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.atomic.AtomicReference;
import vel.zelk.quav.cudral.JacSourcesDynamic;
import vel.zelk.quav.cudral.JacSourcesSteadyState;
import vel.zelk.quav.util.QUAVException;

public class JacSourcesThreadsHostTest extends HostTestSupport {
    private static final JacSourcesSteadyState steady = new JacSourcesSteadyState();
    private static final JacSourcesDynamic dynamic = new JacSourcesDynamic();
    private static final int SOLVERS = 8;
    private static final int HANDLE_THREADS = 2;
    private static final int ROUNDS = 200;
    private static final int CHAIN = 12;
    private static final double[] OUTPUT_TIMES = {0.5, 1, 2, 4, 8, 16, 32, 64};

    private static final AtomicReference<String> failure = new AtomicReference<>();

    private static void fail(String what) {
        failure.compareAndSet(null, what);
    }

    // Problem p: a chain of compartments, each passing mass to the next at a rate that depends on p
    // and losing some of it, with a source into the first and one into the middle. Every p gives
    // other masses, so that an answer of another thread's problem would be seen.
    private static long[] build(int p) throws QUAVException {
        int[][] rows = new int[CHAIN][];
        double[][] values = new double[CHAIN][];
        for (int c = 0; c < CHAIN; c++) {
            double onward = 0.3 + 0.05 * p + 0.01 * c;
            double lost = 0.02 * (c + 1);
            if (c + 1 < CHAIN) {
                rows[c] = new int[] {c, c + 1};
                values[c] = new double[] {-(onward + lost), onward};
            } else {
                rows[c] = new int[] {c};
                values[c] = new double[] {-lost};
            }
        }
        long J = matrix(rows, values);
        double[] sources = new double[CHAIN];
        sources[0] = 1 + p;
        sources[CHAIN / 2] = 0.25;
        return new long[] {J, vector(sources)};
    }

    // The steady-state masses, then the masses at each output time from zero: every value one round
    // of problem p yields, built from nothing and released at the end.
    private static double[] answers(int p) throws QUAVException {
        long[] h = build(p);
        double[] result = new double[CHAIN * (1 + OUTPUT_TIMES.length)];
        double[] masses = new double[CHAIN];
        int kept = steady.solve(h[0], h[1], 1e-12, 10000, 1.2, masses);
        if (kept != CHAIN) throw new IllegalStateException("steady state kept " + kept);
        System.arraycopy(masses, 0, result, 0, CHAIN);
        long state = dynamic.initialize(CHAIN, 2 * CHAIN - 1, 1e-12, 1e-8, 0, h[0], h[1]);
        if (state <= 0) throw new IllegalStateException("initialize returned " + state);
        double[] y = new double[CHAIN];
        double t = 0;
        for (int k = 0; k < OUTPUT_TIMES.length; k++) {
            int r = dynamic.solve_c(t, OUTPUT_TIMES[k], y, state);
            if (r != 2) throw new IllegalStateException("solve_c returned " + r);
            t = OUTPUT_TIMES[k];
            System.arraycopy(y, 0, result, CHAIN * (k + 1), CHAIN);
        }
        dynamic.c_cleanup(state);
        jac.releaseMatrix(h[0]);
        jac.releaseVector(h[1]);
        return result;
    }

    private static void solver(int p, double[] expected) {
        try {
            for (int round = 0; round < ROUNDS && failure.get() == null; round++) {
                double[] got = answers(p);
                if (!Arrays.equals(got, expected)) {
                    fail("problem " + p + ", round " + round + ": answers differ from a single thread's");
                }
            }
        } catch (Throwable e) {
            fail("problem " + p + ": " + e);
        }
    }

    private static void expectFailure(String message, Call call, String what) {
        try {
            call.run();
            fail(what + ": no exception");
        } catch (QUAVException e) {
            if (!message.equals(e.getMessage())) fail(what + ": \"" + e.getMessage() + "\"");
        } catch (Throwable e) {
            fail(what + ": " + e);
        }
    }

    // Handles made, filled, read back and released, and the errors of the bridge and of the
    // linear-algebra layer (whose pending error is process-wide) raised between the solvers' calls.
    private static void handles(int id) {
        try {
            int n = 40 + id;
            double[] nonConverging = new double[n];
            for (int round = 0; round < 20 * ROUNDS && failure.get() == null; round++) {
                long J = jac.createMatrix(n);
                long s = jac.createVector(n);
                for (int c = 0; c < n; c++) {
                    jac.setColumnLength(J, c, 2);
                    jac.setEntryRow(J, c, 0, c);
                    jac.setEntryRow(J, c, 1, (c + 1) % n);
                    jac.setMatrixValue(J, c, c, -(c + round % 7 + 1));
                    jac.setMatrixValue(J, c, (c + 1) % n, 0.5);
                    jac.setSourceValue(s, c, c * 0.5);
                }
                for (int c = 0; c < n; c += 7) {
                    if (jac.getElement(J, c, c) != -(c + round % 7 + 1) || jac.getEntryValue(J, c, 1) != 0.5
                            || jac.getSourceValue(s, c) != c * 0.5) {
                        fail("handles " + id + ", round " + round + ": a value read back differs");
                    }
                }
                expectFailure("Indices are out of range", () -> jac.getSourceValue(s, n), "component n");
                expectFailure("Indices are out of range", () -> { jac.setColumnLength(J, n, 1); return null; },
                        "column n");
                expectFailure("Could not find row 2 in column 4", () -> { jac.setMatrixValue(J, 3, 1, 1.0); return null; },
                        "row not listed");
                expectFailure("No solution was found within the specified number of solver iterations.",
                        () -> steady.solve(J, s, 1e-12, 1, 1.0, nonConverging), "one iteration");
                jac.releaseMatrix(J);
                jac.releaseVector(s);
                expectFailure("Invalid matrix handle " + J + " in getElement.", () -> jac.getElement(J, 0, 0),
                        "released matrix");
            }
        } catch (Throwable e) {
            fail("handles " + id + ": " + e);
        }
    }

    private static void concurrentCalls() throws Exception {
        double[][] expected = new double[SOLVERS][];
        for (int p = 0; p < SOLVERS; p++) {
            expected[p] = answers(p);
        }
        for (int p = 1; p < SOLVERS; p++) {
            check(!Arrays.equals(expected[p], expected[0]), "problems 0 and " + p + " have the same answers");
        }
        List<Thread> threads = new ArrayList<>();
        for (int p = 0; p < SOLVERS; p++) {
            final int problem = p;
            threads.add(new Thread(() -> solver(problem, expected[problem])));
        }
        for (int id = 0; id < HANDLE_THREADS; id++) {
            final int handlesId = id;
            threads.add(new Thread(() -> handles(handlesId)));
        }
        long started = System.nanoTime();
        for (Thread thread : threads) thread.start();
        for (Thread thread : threads) thread.join();
        check(failure.get() == null, failure.get());
        System.out.printf("%d solver and %d handle threads, %d rounds each: %.1f s%n", SOLVERS, HANDLE_THREADS, ROUNDS,
                (System.nanoTime() - started) / 1e9);
    }

    // Runs the step on SOLVERS threads at once (each with its number), all released together.
    private static void together(java.util.function.IntConsumer step) throws Exception {
        CyclicBarrier start = new CyclicBarrier(SOLVERS);
        List<Thread> threads = new ArrayList<>();
        for (int p = 0; p < SOLVERS; p++) {
            final int id = p;
            threads.add(new Thread(() -> {
                try {
                    start.await();
                    step.accept(id);
                } catch (Throwable e) {
                    fail("thread " + id + ": " + e);
                }
            }));
        }
        for (Thread thread : threads) thread.start();
        for (Thread thread : threads) thread.join();
    }

    // The integrator stops the fifth call in a row with tout = t and the sixth illegal input in a row
    // of a caller; every host thread is a caller of its own. Eight threads, each making one such call
    // on its own problem, all get what a first call gets, and the calls of the main thread before and
    // after them still count as one row.
    private static void countsPerThread() throws Exception {
        final String illegal = "Illegal input was detected (SODINT error -3).  ";
        long[][] h = new long[SOLVERS][];
        long[] problems = new long[SOLVERS];
        long[] badRtol = new long[SOLVERS];
        for (int p = 0; p < SOLVERS; p++) {
            h[p] = build(p);
            problems[p] = dynamic.initialize(CHAIN, 2 * CHAIN - 1, 1e-12, 1e-8, 0, h[p][0], h[p][1]);
            badRtol[p] = dynamic.initialize(CHAIN, 2 * CHAIN - 1, 1e-12, -1e-6, 0, h[p][0], h[p][1]);
            check(problems[p] > 0 && badRtol[p] > 0, "initialize " + p);
        }
        long own = dynamic.initialize(CHAIN, 2 * CHAIN - 1, 1e-12, 1e-8, 0, h[0][0], h[0][1]);
        double[] y = new double[CHAIN];
        for (int k = 1; k <= 2; k++) check(dynamic.solve_c(3, 3, y, own) == 1, "main thread, call " + k + " with tout = t");

        // tout = t returns 1 on each thread; then an illegal input throws only its own message there.
        together(p -> {
            try {
                int r = dynamic.solve_c(p, p, new double[CHAIN], problems[p]);
                if (r != 1) fail("thread " + p + ": tout = t returned " + r);
            } catch (QUAVException e) {
                fail("thread " + p + ", tout = t: " + e.getMessage());
            }
        });
        check(failure.get() == null, failure.get());
        together(p -> expectFailure(illegal + "\n sodint-- rtol(i1) is r1 .lt. 0.0\n      in above message,  i1 =         1"
                + "\n      in above message,  r1 = -0.1000000000000D-05",
                () -> dynamic.solve_c(0, 1, new double[CHAIN], badRtol[p]), "thread " + p + ", illegal input"));
        check(failure.get() == null, failure.get());

        // The main thread's third and fourth calls in a row return 1, its fifth is stopped.
        for (int k = 3; k <= 4; k++) check(dynamic.solve_c(3, 3, y, own) == 1, "main thread, call " + k + " with tout = t");
        try {
            dynamic.solve_c(3, 3, y, own);
            check(false, "main thread: the fifth call with tout = t returned");
        } catch (QUAVException e) {
            check(e.getMessage().equals(illegal + "\n sodint-- repeated calls with istate = 1 and tout = t (=r1)"
                    + "\n      in above message,  r1 =  0.3000000000000D+01"
                    + "\n sodint-- run aborted.. apparent infinite loop"), "main thread, fifth call: " + e.getMessage());
        }
        dynamic.c_cleanup(own);
        for (int p = 0; p < SOLVERS; p++) {
            dynamic.c_cleanup(problems[p]);
            dynamic.c_cleanup(badRtol[p]);
            jac.releaseMatrix(h[p][0]);
            jac.releaseVector(h[p][1]);
        }
    }

    public static void main(String[] args) throws Exception {
        check(args.length == 1, "usage: JacSourcesThreadsHostTest <case>");
        switch (args[0]) {
            case "concurrentCalls": concurrentCalls(); break;
            case "countsPerThread": countsPerThread(); break;
            default: check(false, "unknown case " + args[0]);
        }
    }
}
