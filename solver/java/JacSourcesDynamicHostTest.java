// Runs one case of the dynamic-solve bridge, named on the command line, in a real JVM; exits
// non-zero on the first mismatch. Expected masses come from the exact solutions worked in each case.
import java.util.Arrays;
import vel.zelk.quav.cudral.JacSourcesDynamic;
import vel.zelk.quav.cudral.JacSourcesSteadyState;
import vel.zelk.quav.util.QUAVException;

public class JacSourcesDynamicHostTest extends HostTestSupport {
    private static final JacSourcesDynamic dynamic = new JacSourcesDynamic();
    private static final JacSourcesSteadyState steady = new JacSourcesSteadyState();
    private static final String ILLEGAL = "Illegal input was detected (SODINT error -3).  ";

    private static void expectClose(double actual, double expected, double relative, String what) {
        check(Math.abs(actual - expected) <= relative * Math.abs(expected),
                what + " = " + actual + ", expected " + expected);
    }

    // ---------------------------------------------------------------------------------------------
    // Integrations

    private static void twoCompartmentDecay() throws QUAVException {
        // m0' = -2 m0, m1' = 2 m0 - 0.5 m1 from (1, 0): m0 = e^-2t, m1 = (2/1.5)(e^-0.5t - e^-2t).
        long J = matrix(new int[][] {{0, 1}, {1}}, new double[][] {{-2, 2}, {-0.5}});
        long s = vector(0, 0);
        long state = dynamic.initialize(2, 3, 1e-14, 1e-9, 0, J, s);
        check(state > 0, "handle " + state);
        double[] y = {1, 0};
        for (double[] interval : new double[][] {{0, 1}, {1, 2.5}}) {
            int result = dynamic.solve_c(interval[0], interval[1], y, state);
            check(result == 2, "solve_c returned " + result);
            double t = interval[1];
            expectClose(y[0], Math.exp(-2 * t), 1e-6, "m0(" + t + ")");
            expectClose(y[1], 2 / 1.5 * (Math.exp(-0.5 * t) - Math.exp(-2 * t)), 1e-6, "m1(" + t + ")");
        }
        // tout equal to t: nothing is integrated, y stays.
        double[] before = y.clone();
        check(dynamic.solve_c(2.5, 2.5, y, state) == 1, "tout = t");
        check(Arrays.equals(y, before), "y changed by tout = t");
        dynamic.c_cleanup(state);
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    private static void steadyStateReached() throws QUAVException {
        // A source of 5 into compartment 0, which passes all it holds to compartment 1 at rate 1;
        // compartment 1 loses at rate 0.5: the steady state is m0 = 5, m1 = 10. Both time constants
        // are at most 2, so 200 time units leave the approach far below the tolerance.
        long J = matrix(new int[][] {{0, 1}, {1}}, new double[][] {{-1, 1}, {-0.5}});
        long s = vector(5, 0);
        double[] masses = new double[2];
        check(steady.solve(J, s, 1e-13, 1000, 1.0, masses) == 2, "steady-state solve");
        long state = dynamic.initialize(2, 3, 1e-12, 1e-10, 0, J, s);
        double[] y = {0, 0};
        for (int k = 0; k < 20; k++) {
            check(dynamic.solve_c(10 * k, 10 * (k + 1), y, state) == 2, "interval " + k);
        }
        expectClose(y[0], 5, 1e-7, "m0");
        expectClose(y[1], 10, 1e-7, "m1");
        expectClose(y[0], masses[0], 1e-7, "m0 against the steady-state solve");
        expectClose(y[1], masses[1], 1e-7, "m1 against the steady-state solve");
        dynamic.c_cleanup(state);
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    // ---------------------------------------------------------------------------------------------
    // Failures of the integration, each with its collected messages

    private static void exceptionTexts() throws QUAVException {
        long J = matrix(new int[][] {{0, 1}, {1}}, new double[][] {{-2, 2}, {-0.5}});
        long s = vector(0, 0);
        double[] y = {1, 0};

        long negativeMxstep = dynamic.initialize(2, 3, 1e-12, 1e-6, -1, J, s);
        for (int k = 0; k < 2; k++) {
            expectThrows(ILLEGAL + "\n sodint-- mxstep (=i1) .lt. 0\n      in above message,  i1 =        -1",
                    () -> dynamic.solve_c(0, 1, y, negativeMxstep), "negative mxstep, call " + k);
        }
        check(Arrays.equals(y, new double[] {1, 0}), "y changed by illegal input");

        long negativeRtol = dynamic.initialize(2, 3, 1e-12, -1e-6, 0, J, s);
        expectThrows(ILLEGAL + "\n sodint-- rtol(i1) is r1 .lt. 0.0\n      in above message,  i1 =         1"
                + "\n      in above message,  r1 = -0.1000000000000D-05",
                () -> dynamic.solve_c(0, 1, y, negativeRtol), "negative rtol");
        long zeroAtol = dynamic.initialize(2, 3, 0, 1e-6, 0, J, s);
        expectThrows(ILLEGAL + "\n sodint-- ewt(i1) is r1 .le. 0.0\n      in above message,  i1 =         2"
                + "\n      in above message,  r1 =  0.0000000000000D+00",
                () -> dynamic.solve_c(0, 1, y, zeroAtol), "zero error weight");

        // One step allowed per interval: the values at the time reached come back with the exception.
        long oneStep = dynamic.initialize(2, 3, 1e-12, 1e-6, 1, J, s);
        double[] reached = {1, 0};
        try {
            dynamic.solve_c(0, 1, reached, oneStep);
            check(false, "one step reached tout");
        } catch (QUAVException e) {
            String prefix = "Too many iterations were required (SODINT error -1).  \n sodint-- at current t (=r1),"
                    + " mxstep (=i1) steps\n       taken on this call before reaching tout\n      in above message,  i1 =         1"
                    + "\n      in above message,  r1 =  0.";
            check(e.getMessage().startsWith(prefix), "mxstep text: " + e.getMessage());
        }
        check(reached[0] < 1 && reached[1] > 0, "the values reached: " + Arrays.toString(reached));

        // No relative tolerance and a minute absolute one: once the masses grow, the accuracy asked
        // is beyond the machine's; the values reached come back.
        long s1 = vector(1, 0);
        long tooAccurate = dynamic.initialize(2, 3, 1e-20, 0, 0, J, s1);
        double[] grown = {0, 0};
        try {
            dynamic.solve_c(0, 1, grown, tooAccurate);
            check(false, "too much accuracy was granted");
        } catch (QUAVException e) {
            String prefix = "Too much accuracy was requested for this computer (SODINT error -2).  \n sodint-- at t (=r1),"
                    + " too much accuracy requested\n       for precision of machine..  see tolsf (=r2)\n      in above,  r1 =  0.";
            check(e.getMessage().startsWith(prefix), "accuracy text: " + e.getMessage());
        }
        check(grown[0] > 0, "the values reached: " + Arrays.toString(grown));

        // A source that is not a number: no corrector iteration converges.
        long sNaN = vector(Double.NaN, 0);
        long notANumber = dynamic.initialize(2, 3, 1e-12, 1e-6, 0, J, sNaN);
        expectThrows("Repeated convergence test failures (SODINT error -5).  \n sodint-- at t (=r1) and step size h (=r2), the"
                + "\n       corrector convergence failed repeatedly\n       or with abs(h) = hmin"
                + "\n      in above,  r1 =  0.0000000000000D+00   r2 =                  NaN",
                () -> dynamic.solve_c(0, 1, new double[] {1, 0}, notANumber), "a source that is not a number");

        // Repeated calls with tout = t: four return 1, the fifth is illegal input and the JVM lives on.
        for (int k = 0; k < 4; k++) {
            check(dynamic.solve_c(3, 3, y, oneStep) == 1, "tout = t, call " + k);
        }
        expectThrows(ILLEGAL + "\n sodint-- repeated calls with istate = 1 and tout = t (=r1)"
                + "\n      in above message,  r1 =  0.3000000000000D+01"
                + "\n sodint-- run aborted.. apparent infinite loop",
                () -> dynamic.solve_c(3, 3, y, oneStep), "fifth call with tout = t");

        // A problem without equations: nothing to integrate.
        long J0 = jac.createMatrix(0);
        long s0 = jac.createVector(0);
        long none = dynamic.initialize(0, 0, 1e-12, 1e-6, 0, J0, s0);
        check(none > 0, "initialize(0)");
        expectThrows(ILLEGAL + "\n sodint-- neq (=i1) .lt. 1\n      in above message,  i1 =         0",
                () -> dynamic.solve_c(0, 1, new double[0], none), "neq 0");

        for (long h : new long[] {negativeMxstep, negativeRtol, zeroAtol, oneStep, none, tooAccurate, notANumber}) {
            dynamic.c_cleanup(h);
        }
        jac.releaseMatrix(J);
        jac.releaseVector(s);
        jac.releaseVector(s1);
        jac.releaseVector(sNaN);
        jac.releaseMatrix(J0);
        jac.releaseVector(s0);
    }

    // An integration that stops short of tout without an error returns -101; a host may ask for one
    // step per call through the exported itask.
    private static void endsShortOfTout() throws QUAVException {
        long J = matrix(new int[][] {{0}}, new double[][] {{-1}});
        long s = vector(0);
        long state = dynamic.initialize(1, 1, 1e-12, 1e-6, 0, J, s);
        double[] y = {1};
        SolverSettings.setItask(2);
        int result = dynamic.solve_c(0, 10, y, state);
        SolverSettings.setItask(1);
        check(result == -101, "one step returned " + result);
        check(y[0] < 1 && y[0] > 0.9, "the value after one step: " + y[0]);
        check(dynamic.solve_c(0, 10, y, state) == 2, "to tout again");
        dynamic.c_cleanup(state);
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    // Intervals too short for the first-step formula (its w0² underflows, the step comes out 0): an
    // illegal-input exception with the too-close message and y as passed in, never success with NaN.
    private static void tinyIntervals() throws QUAVException {
        long J = matrix(new int[][] {{0, 1}, {1}}, new double[][] {{-2, 2}, {-0.5}});
        long s = vector(1, 0);
        long state = dynamic.initialize(2, 3, 1e-12, 1e-6, 0, J, s);
        double[][] intervals = {{0, 1e-300}, {0, 1e-200}, {0, 4.9e-324}, {1e-300, 1e-300 + 1e-310}};
        for (double[] interval : intervals) {
            String what = "from " + interval[0] + " to " + interval[1];
            double[] y = {1, 0.5};
            try {
                int result = dynamic.solve_c(interval[0], interval[1], y, state);
                check(false, what + " returned " + result + " with " + Arrays.toString(y));
            } catch (QUAVException e) {
                check(e.getMessage().startsWith(ILLEGAL + "\n sodint-- tout (=r1) too close to t(=r2) to start"
                        + " integration\n      in above,  r1 = "), what + ": " + e.getMessage());
            }
            check(Arrays.equals(y, new double[] {1, 0.5}), what + ": y changed to " + Arrays.toString(y));
        }
        // The shortest intervals the formula serves are integrated; changes of order 1e-140 vanish
        // against values of order 1.
        double[] y = {1, 0.5};
        check(dynamic.solve_c(0, 1e-140, y, state) == 2, "from 0 to 1e-140");
        check(Arrays.equals(y, new double[] {1, 0.5}), "from 0 to 1e-140: " + Arrays.toString(y));
        dynamic.c_cleanup(state);
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    // ---------------------------------------------------------------------------------------------
    // Sizes, handles and arrays

    private static void initializeFailures() throws QUAVException {
        long J = matrix(new int[][] {{0}}, new double[][] {{-1}});
        long s = vector(0);
        int[][] sizes = {{-1, 1}, {1, -1}, {16582886, 0}, {Integer.MAX_VALUE, Integer.MAX_VALUE}};
        for (int[] size : sizes) {
            long h = dynamic.initialize(size[0], size[1], 1e-12, 1e-6, 0, J, s);
            check(h == -100, "initialize(" + size[0] + ", " + size[1] + ") returned " + h);
            dynamic.c_cleanup(h);
        }
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    private static void handles() throws QUAVException {
        long J = matrix(new int[][] {{0}}, new double[][] {{-1}});
        long s = vector(0);
        double[] y = {1};
        long state = dynamic.initialize(1, 1, 1e-12, 1e-6, 0, J, s);
        for (long h : new long[] {0, -100, 0x7fff0000deadbeefL, J}) {
            expectThrows("Invalid solver state handle " + h + " in solve_c.", () -> dynamic.solve_c(0, 1, y, h),
                    "solve_c " + h);
        }
        expectThrows("Invalid solver state handle " + J + " in c_cleanup.", () -> { dynamic.c_cleanup(J); return null; },
                "c_cleanup of a matrix");
        // The host releases its objects while the problem lives: the next solve refuses them.
        long J2 = matrix(new int[][] {{0}}, new double[][] {{-1}});
        long s2 = vector(0);
        long orphan = dynamic.initialize(1, 1, 1e-12, 1e-6, 0, J2, s2);
        jac.releaseMatrix(J2);
        expectThrows("Invalid matrix handle " + J2 + " in solve_c.", () -> dynamic.solve_c(0, 1, y, orphan), "released J");
        long s3 = vector(0);
        long orphan2 = dynamic.initialize(1, 1, 1e-12, 1e-6, 0, J, s3);
        jac.releaseVector(s3);
        expectThrows("Invalid vector handle " + s3 + " in solve_c.", () -> dynamic.solve_c(0, 1, y, orphan2), "released s");
        check(y[0] == 1, "y changed");
        // A released problem is refused, and so is a second clean-up.
        dynamic.c_cleanup(state);
        expectThrows("Invalid solver state handle " + state + " in solve_c.", () -> dynamic.solve_c(0, 1, y, state),
                "released problem");
        expectThrows("Invalid solver state handle " + state + " in c_cleanup.", () -> { dynamic.c_cleanup(state); return null; },
                "second clean-up");
        dynamic.c_cleanup(orphan);
        dynamic.c_cleanup(orphan2);
        jac.releaseMatrix(J);
        jac.releaseVector(s);
        jac.releaseVector(s2);
    }

    private static void arrayAndSizes() throws QUAVException {
        long J = matrix(new int[][] {{0, 1}, {1}}, new double[][] {{-2, 2}, {-0.5}});
        long s = vector(0, 0);
        long J3 = matrix(new int[][] {{0}, {1}, {2}}, new double[][] {{-1}, {-1}, {-1}});
        long s3 = vector(0, 0, 0);
        long state = dynamic.initialize(2, 3, 1e-12, 1e-6, 0, J, s);
        expectThrows("The array y is null.", () -> dynamic.solve_c(0, 1, null, state), "null y");
        double[] shortY = {4};
        expectThrows("The array y has 1 elements, fewer than the 2 equations of the problem.",
                () -> dynamic.solve_c(0, 1, shortY, state), "short y");
        check(shortY[0] == 4, "short y changed");
        double[] y = {1, 0, 9};
        long wrongJ = dynamic.initialize(2, 3, 1e-12, 1e-6, 0, J3, s);
        expectThrows("The Jacobian has dimension 3, not the 2 equations of the problem.",
                () -> dynamic.solve_c(0, 1, y, wrongJ), "Jacobian of another size");
        long wrongS = dynamic.initialize(2, 3, 1e-12, 1e-6, 0, J, s3);
        expectThrows("The source vector has dimension 3, not the 2 equations of the problem.",
                () -> dynamic.solve_c(0, 1, y, wrongS), "source of another size");
        check(Arrays.equals(y, new double[] {1, 0, 9}), "y changed by a refused solve");
        // A longer array is fine: its elements beyond neq are not touched.
        check(dynamic.solve_c(0, 1, y, state) == 2, "longer y");
        check(y[2] == 9 && y[0] < 1, "longer y: " + Arrays.toString(y));
        for (long h : new long[] {state, wrongJ, wrongS}) dynamic.c_cleanup(h);
        jac.releaseMatrix(J);
        jac.releaseMatrix(J3);
        jac.releaseVector(s);
        jac.releaseVector(s3);
    }

    private static void cleanup() throws QUAVException {
        dynamic.c_cleanup(0);
        dynamic.c_cleanup(-100);
        dynamic.c_cleanup(Long.MIN_VALUE);
    }

    public static void main(String[] args) throws QUAVException {
        check(args.length == 1, "usage: JacSourcesDynamicHostTest <case>");
        switch (args[0]) {
            case "twoCompartmentDecay": twoCompartmentDecay(); break;
            case "steadyStateReached": steadyStateReached(); break;
            case "exceptionTexts": exceptionTexts(); break;
            case "endsShortOfTout": endsShortOfTout(); break;
            case "tinyIntervals": tinyIntervals(); break;
            case "initializeFailures": initializeFailures(); break;
            case "handles": handles(); break;
            case "arrayAndSizes": arrayAndSizes(); break;
            case "cleanup": cleanup(); break;
            default: check(false, "unknown case " + args[0]);
        }
    }
}
