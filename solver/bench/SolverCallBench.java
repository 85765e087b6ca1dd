// Times host calls into quav_solver from the JVM, per call: a bare native call that does nothing in
// the library (the floor of any call), the smallest calls of the handle bridge, a one-compartment
// steady-state solve and dynamic interval, and the smallest call from several threads at once, which
// the library serialises. Run by bench/quav_solver; the best of five rounds is printed.
//
//   java -Djava.library.path=<build>/solver -cp <classes> SolverCallBench [calls] [threads]
import vel.zelk.quav.cudral.JacSources;
import vel.zelk.quav.cudral.JacSourcesDynamic;
import vel.zelk.quav.cudral.JacSourcesSteadyState;
import vel.zelk.quav.util.QUAVException;

public class SolverCallBench {
    private static final JacSources jac = new JacSources();
    private static final JacSourcesSteadyState steady = new JacSourcesSteadyState();
    private static final JacSourcesDynamic dynamic = new JacSourcesDynamic();
    private static volatile double sink;

    private interface Calls {
        void run(int count) throws Exception;
    }

    // Nanoseconds per call, the best of five rounds of `count` calls after one round of warming up.
    private static double perCall(int count, Calls calls) throws Exception {
        calls.run(count);
        double best = Double.MAX_VALUE;
        for (int round = 0; round < 5; round++) {
            long start = System.nanoTime();
            calls.run(count);
            best = Math.min(best, (System.nanoTime() - start) / (double) count);
        }
        return best;
    }

    // The same calls from `threads` threads at once, `count` in all: wall-clock nanoseconds per call.
    private static double perCallFromThreads(int count, int threads, Calls calls) throws Exception {
        Calls together = n -> {
            Thread[] running = new Thread[threads];
            Exception[] failed = new Exception[1];
            for (int i = 0; i < threads; i++) {
                running[i] = new Thread(() -> {
                    try {
                        calls.run(n / threads);
                    } catch (Exception e) {
                        failed[0] = e;
                    }
                });
                running[i].start();
            }
            for (Thread thread : running) thread.join();
            if (failed[0] != null) throw failed[0];
        };
        return perCall(count, together);
    }

    public static void main(String[] args) throws Exception {
        int calls = args.length > 0 ? Integer.parseInt(args[0]) : 2_000_000;
        int threads = args.length > 1 ? Integer.parseInt(args[1]) : 4;

        // J = [-2], s = [4]: the steady state is m = 2; dm/dt = -2m + 4 from 0 to 1.
        long J = jac.createMatrix(1);
        jac.setColumnLength(J, 0, 1);
        jac.setEntryRow(J, 0, 0, 0);
        jac.setMatrixValue(J, 0, 0, -2);
        long s = jac.createVector(1);
        jac.setSourceValue(s, 0, 4);
        long state = dynamic.initialize(1, 1, 1e-10, 1e-6, 0, J, s);
        double[] m = new double[1];
        double[] y = new double[1];

        double bare = perCall(calls, n -> {
            for (int i = 0; i < n; i++) SolverSettings.setItask(1);
        });
        double getter = perCall(calls, n -> {
            double total = 0;
            for (int i = 0; i < n; i++) total += jac.getSourceValue(s, 0);
            sink = total;
        });
        double element = perCall(calls, n -> {
            double total = 0;
            for (int i = 0; i < n; i++) total += jac.getElement(J, 0, 0);
            sink = total;
        });
        double setter = perCall(calls, n -> {
            for (int i = 0; i < n; i++) jac.setSourceValue(s, 0, 4);
        });
        double solve = perCall(calls / 20, n -> {
            for (int i = 0; i < n; i++) steady.solve(J, s, 1e-12, 10, 1.0, m);
        });
        double interval = perCall(calls / 200, n -> {
            for (int i = 0; i < n; i++) {
                y[0] = 0;
                dynamic.solve_c(0, 1, y, state);
            }
        });
        double together = perCallFromThreads(calls, threads, n -> {
            double total = 0;
            for (int i = 0; i < n; i++) total += jac.getSourceValue(s, 0);
            sink = total;
        });
        if (m[0] != 2 || Math.abs(y[0] - 2 * (1 - Math.exp(-2))) > 1e-5) {
            throw new QUAVException("wrong answers: " + m[0] + ", " + y[0]);
        }
        dynamic.c_cleanup(state);
        jac.releaseMatrix(J);
        jac.releaseVector(s);

        System.out.printf("host calls from the JVM, ns per call (best of 5 rounds of %d calls):%n", calls);
        System.out.printf("  %-52s %9.1f%n", "a bare native call (the floor of any call)", bare);
        System.out.printf("  %-52s %9.1f%n", "getSourceValue", getter);
        System.out.printf("  %-52s %9.1f%n", "getElement", element);
        System.out.printf("  %-52s %9.1f%n", "setSourceValue", setter);
        System.out.printf("  %-52s %9.1f%n", "steady-state solve of one compartment", solve);
        System.out.printf("  %-52s %9.1f%n", "dynamic interval of one compartment", interval);
        System.out.printf("  %-52s %9.1f%n", "getSourceValue from " + threads + " threads at once (wall clock)", together);
    }
}
