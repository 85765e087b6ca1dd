// Runs one case of the compartment solver's host bridge, named on the command line, in a real JVM;
// exits non-zero on the first mismatch. Expected masses are worked by hand in each case.
import java.util.Arrays;
import vel.zelk.quav.cudral.JacSourcesSteadyState;
import vel.zelk.quav.util.QUAVException;

public class JacSourcesHostTest extends HostTestSupport {
    private static final double FILL = 7.5;  // marks result elements the library must not touch
    private static final String OUT_OF_RANGE = "Indices are out of range";
    private static final String NO_SOLUTION =
            "No solution was found within the specified number of solver iterations.";

    private static final JacSourcesSteadyState steady = new JacSourcesSteadyState();

    private static double[] filled(int n) {
        double[] a = new double[n];
        Arrays.fill(a, FILL);
        return a;
    }

    private static void expectMasses(double[] actual, double[] expected, double tolerance, String what) {
        for (int i = 0; i < expected.length; i++) {
            check(Math.abs(actual[i] - expected[i]) <= tolerance,
                    what + "[" + i + "] = " + actual[i] + ", expected " + expected[i]);
        }
        for (int i = expected.length; i < actual.length; i++) {
            check(actual[i] == FILL, what + "[" + i + "] was written");
        }
    }

    private static void expectUntouched(double[] a, String what) {
        for (int i = 0; i < a.length; i++) {
            check(a[i] == FILL, what + "[" + i + "] was written");
        }
    }

    // Forward SOR written out element by element on the dense system A x = b (x_i += omega (b_i -
    // sum_j a_ij x_j) / a_ii), stopped by the relative residual test before every update.
    private static double[] referenceSOR(double[][] a, double[] b, double omega, double eps) {
        int n = b.length;
        double[] x = new double[n];
        double bNorm = 0;
        for (double v : b) bNorm += v * v;
        bNorm = Math.sqrt(bNorm);
        for (int sweep = 0; sweep < 1000; sweep++) {
            double rNorm = 0;
            for (int i = 0; i < n; i++) {
                double r = b[i];
                for (int j = 0; j < n; j++) r -= a[i][j] * x[j];
                rNorm += r * r;
            }
            if (Math.sqrt(rNorm) < eps * bNorm) break;
            for (int i = 0; i < n; i++) {
                double r = b[i];
                for (int j = 0; j < n; j++) r -= a[i][j] * x[j];
                x[i] += omega * r / a[i][i];
            }
        }
        return x;
    }

    // ---------------------------------------------------------------------------------------------
    // Solves

    private static void triangularChain() throws QUAVException {
        // 1 -> 2 -> 3 -> 4 with rates 2, 4, 0.5, a loss of 1 from 4, 8 units/time into 1: each mass
        // is 8 / its outflow rate, 4, 2, 16, 8, exact in binary. One Gauss-Seidel sweep is the forward
        // substitution; the test after it passes within two permitted iterations.
        long J = matrix(new int[][] {{0, 1}, {1, 2}, {2, 3}, {3}},
                new double[][] {{-2, 2}, {-4, 4}, {-0.5, 0.5}, {-1}});
        long s = vector(8, 0, 0, 0);
        double[] result = filled(6);
        int kept = steady.solve(J, s, 1e-8, 2, 1.0, result);
        check(kept == 4, "kept " + kept);
        expectMasses(result, new double[] {4, 2, 16, 8}, 0.0, "result");
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    private static void coupledTwoRelaxations() throws QUAVException {
        // J = [[-3, 1], [1, -2]], s = (1, 1): -3 m1 + m2 = -1 and m1 - 2 m2 = -1 give m = (0.6, 0.8).
        long J = matrix(new int[][] {{0, 1}, {0, 1}}, new double[][] {{-3, 1}, {1, -2}});
        long s = vector(1, 1);
        double[][] a = {{-3, 1}, {1, -2}};
        double[] b = {-1, -1};
        double[][] early = new double[2][];
        double[] omegas = {1.0, 1.3};
        for (int k = 0; k < omegas.length; k++) {
            double[] precise = filled(2);
            check(steady.solve(J, s, 1e-12, 1000, omegas[k], precise) == 2, "kept");
            expectMasses(precise, new double[] {0.6, 0.8}, 1e-11, "omega " + omegas[k]);
            // A loose accuracy stops early, at the iterate the reference SOR reaches.
            early[k] = filled(2);
            check(steady.solve(J, s, 1e-3, 1000, omegas[k], early[k]) == 2, "kept");
            expectMasses(early[k], referenceSOR(a, b, omegas[k], 1e-3), 1e-14, "early, omega " + omegas[k]);
        }
        check(Math.abs(early[0][0] - early[1][0]) + Math.abs(early[0][1] - early[1][1]) > 1e-6,
                "the relaxation factor made no difference");
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    private static void droppedCompartment() throws QUAVException {
        // Compartment 1 has an empty column: it is dropped and receives 0.0; its source (5) and the
        // transfer of 3 into it from compartment 0 are ignored. -4 m0 = -8 gives m0 = 2;
        // m0 - 2 m2 = 0 gives m2 = 1.
        long J = matrix(new int[][] {{0, 1, 2}, {}, {2}}, new double[][] {{-4, 3, 1}, {}, {-2}});
        long s = vector(8, 5, 0);
        double[] result = filled(5);
        int kept = steady.solve(J, s, 1e-12, 100, 1.0, result);
        check(kept == 2, "kept " + kept);
        expectMasses(result, new double[] {2, 0, 1}, 0.0, "result");
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    private static void zeroSource() throws QUAVException {
        long J = matrix(new int[][] {{0, 1}, {1}}, new double[][] {{-1, 1}, {-3}});
        long s = vector(0, 0);
        double[] result = filled(2);
        check(steady.solve(J, s, 1e-8, 1, 1.0, result) == 2, "kept");
        expectMasses(result, new double[] {0, 0}, 0.0, "result");
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    private static void repeatedSolves() throws QUAVException {
        // J = [-2], s = [4] gives 2; a new rate of -8 gives 0.5; a new source of 2 gives 0.25;
        // zeroed sources give 0. A failed solve in between leaves the handles usable.
        long J = matrix(new int[][] {{0}}, new double[][] {{-2}});
        long s = vector(4);
        double[] result = filled(1);
        steady.solve(J, s, 1e-8, 10, 1.0, result);
        expectMasses(result, new double[] {2}, 0.0, "first");
        jac.setMatrixValue(J, 0, 0, -8);
        expectThrows(NO_SOLUTION, () -> steady.solve(J, s, 1e-8, 1, 1.0, result), "one iteration");
        expectMasses(result, new double[] {2}, 0.0, "after the failed solve");
        steady.solve(J, s, 1e-8, 10, 1.0, result);
        expectMasses(result, new double[] {0.5}, 0.0, "new rate");
        jac.setSourceValue(s, 0, 2);
        steady.solve(J, s, 1e-8, 10, 1.0, result);
        expectMasses(result, new double[] {0.25}, 0.0, "new source");
        jac.zeroSources(s);
        steady.solve(J, s, 1e-8, 10, 1.0, result);
        expectMasses(result, new double[] {0}, 0.0, "zero source");
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    // ---------------------------------------------------------------------------------------------
    // Failures of the solve

    private static void noMassTransfer() throws QUAVException {
        long empty = matrix(new int[][] {{}, {}, {}}, new double[][] {{}, {}, {}});
        // A diagonal stored as 0.0 is no loss either: no compartment is kept.
        long zeroDiagonal = matrix(new int[][] {{}, {1}, {}}, new double[][] {{}, {0}, {}});
        long s = vector(1, 1, 1);
        double[] result = filled(3);
        for (long J : new long[] {empty, zeroDiagonal}) {
            expectThrows("There is no mass transfer or transformation.",
                    () -> steady.solve(J, s, 1e-8, 10, 1.0, result), "no mass transfer " + J);
        }
        expectUntouched(result, "result");
        jac.releaseMatrix(empty);
        jac.releaseMatrix(zeroDiagonal);
        jac.releaseVector(s);
    }

    private static void noMapping() throws QUAVException {
        // Column 2 (1-based 3) moves mass into compartment 0 but has no diagonal of its own; in the
        // second Jacobian column 1 (1-based 2) stores its diagonal as 0.0 beside a transfer.
        long J = matrix(new int[][] {{0}, {1}, {0}}, new double[][] {{-1}, {-1}, {2}});
        long zeroDiagonal = matrix(new int[][] {{0}, {1, 0}}, new double[][] {{-1}, {0, 1}});
        long s = vector(1, 1, 1);
        double[] result = filled(3);
        expectThrows("Internal error. No mapping from column 3", () -> steady.solve(J, s, 1e-8, 10, 1.0, result), "no diagonal");
        expectThrows("Internal error. No mapping from column 2",
                () -> steady.solve(zeroDiagonal, s, 1e-8, 10, 1.0, result), "zero diagonal");
        expectUntouched(result, "result");
        jac.releaseMatrix(J);
        jac.releaseMatrix(zeroDiagonal);
        jac.releaseVector(s);
    }

    private static void noSolution() throws QUAVException {
        // J = [-2], s = [4]: the single update solves it, but one permitted iteration leaves no test
        // to accept it; no iteration, or a negative count, solves nothing.
        long J = matrix(new int[][] {{0}}, new double[][] {{-2}});
        long s = vector(4);
        long zero = vector(0);
        double[] result = filled(1);
        for (int maxIter : new int[] {1, 0, -1, Integer.MIN_VALUE}) {
            expectThrows(NO_SOLUTION, () -> steady.solve(J, s, 1e-8, maxIter, 1.0, result), "maxIter " + maxIter);
        }
        expectThrows(NO_SOLUTION, () -> steady.solve(J, zero, 1e-8, 0, 1.0, result), "zero source, maxIter 0");
        expectThrows(NO_SOLUTION, () -> steady.solve(J, zero, 1e-8, -3, 1.0, result), "zero source, maxIter -3");
        expectUntouched(result, "result");
        check(steady.solve(J, s, 1e-8, 2, 1.0, result) == 1, "kept");
        expectMasses(result, new double[] {2}, 0.0, "maxIter 2");
        jac.releaseMatrix(J);
        jac.releaseVector(s);
        jac.releaseVector(zero);
    }

    private static void resultArray() throws QUAVException {
        long J = matrix(new int[][] {{0}, {1}, {2}}, new double[][] {{-1}, {-1}, {-1}});
        long s = vector(1, 2, 3);
        expectThrows("The result array is null.", () -> steady.solve(J, s, 1e-8, 10, 1.0, null), "null");
        double[] shorter = filled(2);
        expectThrows("The result array has 2 elements, fewer than the 3 compartments of the Jacobian.",
                () -> steady.solve(J, s, 1e-8, 10, 1.0, shorter), "short");
        expectUntouched(shorter, "short array");
        double[] exact = filled(3);
        check(steady.solve(J, s, 1e-8, 10, 1.0, exact) == 3, "kept");
        expectMasses(exact, new double[] {1, 2, 3}, 0.0, "exact length");
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    // ---------------------------------------------------------------------------------------------
    // The handle methods

    private static void indexErrors() throws QUAVException {
        // J = [[-1, 0, 0], [1, -2, 0], [0, 0, 0]]; column 2 is empty. s = (1, 2, 3).
        long J = matrix(new int[][] {{0, 1}, {1}, {}}, new double[][] {{-1, 1}, {-2}, {}});
        long s = vector(1, 2, 3);
        Object[][] cases = {
                {"setColumnLength column -1", (Call) () -> { jac.setColumnLength(J, -1, 1); return null; }},
                {"setColumnLength column dim", (Call) () -> { jac.setColumnLength(J, 3, 1); return null; }},
                {"setColumnLength length -1", (Call) () -> { jac.setColumnLength(J, 0, -1); return null; }},
                {"setEntryRow column dim", (Call) () -> { jac.setEntryRow(J, 3, 0, 0); return null; }},
                {"setEntryRow entry = length", (Call) () -> { jac.setEntryRow(J, 0, 2, 0); return null; }},
                {"setEntryRow entry -1", (Call) () -> { jac.setEntryRow(J, 0, -1, 0); return null; }},
                {"setEntryRow row -1", (Call) () -> { jac.setEntryRow(J, 0, 0, -1); return null; }},
                {"setEntryRow row dim", (Call) () -> { jac.setEntryRow(J, 0, 0, 3); return null; }},
                {"setMatrixValue column dim", (Call) () -> { jac.setMatrixValue(J, 3, 0, 9); return null; }},
                {"setMatrixValue column -1", (Call) () -> { jac.setMatrixValue(J, -1, 0, 9); return null; }},
                {"getEntryValue column dim", (Call) () -> jac.getEntryValue(J, 3, 0)},
                {"getEntryValue entry = length", (Call) () -> jac.getEntryValue(J, 0, 2)},
                {"getElement column -1", (Call) () -> jac.getElement(J, -1, 0)},
                {"getElement row dim", (Call) () -> jac.getElement(J, 0, 3)},
                {"setSourceValue index -1", (Call) () -> { jac.setSourceValue(s, -1, 9); return null; }},
                {"setSourceValue index dim", (Call) () -> { jac.setSourceValue(s, 3, 9); return null; }},
                {"getSourceValue index dim", (Call) () -> jac.getSourceValue(s, 3)},
                {"getSourceValue index -1", (Call) () -> jac.getSourceValue(s, -1)},
        };
        for (Object[] c : cases) {
            expectThrows(OUT_OF_RANGE, (Call) c[1], (String) c[0]);
        }
        // Nothing changed, and each call after an error starts clean.
        double[][] dense = {{-1, 0, 0}, {1, -2, 0}, {0, 0, 0}};
        for (int row = 0; row < 3; row++) {
            for (int column = 0; column < 3; column++) {
                check(jac.getElement(J, column, row) == dense[row][column], "J[" + row + "][" + column + "]");
            }
        }
        check(Arrays.equals(jac.getSourceValue(s, new int[] {0, 1, 2}), new double[] {1, 2, 3}), "source");
        // A matrix of dimension 0 is valid and has no column 0.
        long none = jac.createMatrix(0);
        check(none != 0, "createMatrix(0)");
        expectThrows(OUT_OF_RANGE, () -> { jac.setColumnLength(none, 0, 1); return null; }, "column of an empty matrix");
        expectThrows(OUT_OF_RANGE, () -> jac.createMatrix(-1), "createMatrix(-1)");
        expectThrows(OUT_OF_RANGE, () -> jac.createVector(-1), "createVector(-1)");
        jac.releaseMatrix(none);
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    private static void setMatrixValueErrors() throws QUAVException {
        long J = matrix(new int[][] {{}, {}, {}, {}, {}}, new double[][] {{}, {}, {}, {}, {}});
        expectThrows("In empty column 3 tried to set value in row 5", () -> { jac.setMatrixValue(J, 2, 4, 7); return null; }, "empty column");
        jac.setColumnLength(J, 2, 2);
        jac.setEntryRow(J, 2, 0, 0);
        jac.setEntryRow(J, 2, 1, 1);
        jac.setMatrixValue(J, 2, 1, 3);
        expectThrows("Could not find row 5 in column 3", () -> { jac.setMatrixValue(J, 2, 4, 7); return null; }, "missing row");
        check(jac.getEntryValue(J, 2, 0) == 0 && jac.getEntryValue(J, 2, 1) == 3, "column 3 changed");
        jac.releaseMatrix(J);
    }

    private static void entriesAndElements() throws QUAVException {
        long J = matrix(new int[][] {{0, 2}, {}, {2}}, new double[][] {{-4, 1.5}, {}, {-1}});
        check(jac.getElement(J, 0, 2) == 1.5, "element (2, 0)");
        check(jac.getElement(J, 2, 0) == 0.0, "element not stored");
        check(jac.getEntryValue(J, 0, 1) == 1.5, "entry 1 of column 0");
        jac.setEntryRow(J, 0, 1, 1);
        check(jac.getEntryValue(J, 0, 1) == 0.0, "a new row resets the value");
        // A column listing row 1 twice: the setter fills the first, the element reads the last.
        jac.setColumnLength(J, 1, 2);
        jac.setEntryRow(J, 1, 0, 1);
        jac.setEntryRow(J, 1, 1, 1);
        jac.setMatrixValue(J, 1, 1, 4);
        check(jac.getEntryValue(J, 1, 0) == 4 && jac.getEntryValue(J, 1, 1) == 0, "first entry set");
        check(jac.getElement(J, 1, 1) == 0, "last entry read");
        // New vectors start at zero.
        long s = jac.createVector(2);
        check(Arrays.equals(jac.getSourceValue(s, new int[] {0, 1}), new double[] {0, 0}), "fresh source");
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    private static void badHandles() throws QUAVException {
        long J = matrix(new int[][] {{0}}, new double[][] {{-1}});
        long s = vector(1);
        long releasedMatrix = jac.createMatrix(1);
        long releasedVector = jac.createVector(1);
        jac.releaseMatrix(releasedMatrix);
        jac.releaseVector(releasedVector);
        long unknown = 0x7fff0000deadbeefL;
        double[] result = filled(1);

        for (long h : new long[] {0, unknown, releasedMatrix, s}) {
            String suffix = "Invalid matrix handle " + h + " in ";
            expectThrows(suffix + "setColumnLength.", () -> { jac.setColumnLength(h, 0, 1); return null; }, "setColumnLength " + h);
            expectThrows(suffix + "setEntryRow.", () -> { jac.setEntryRow(h, 0, 0, 0); return null; }, "setEntryRow " + h);
            expectThrows(suffix + "setMatrixValue.", () -> { jac.setMatrixValue(h, 0, 0, 1); return null; }, "setMatrixValue " + h);
            expectThrows(suffix + "getEntryValue.", () -> jac.getEntryValue(h, 0, 0), "getEntryValue " + h);
            expectThrows(suffix + "getElement.", () -> jac.getElement(h, 0, 0), "getElement " + h);
            expectThrows(suffix + "solve.", () -> steady.solve(h, s, 1e-8, 10, 1.0, result), "solve " + h);
            if (h != 0) {
                expectThrows(suffix + "releaseMatrix.", () -> { jac.releaseMatrix(h); return null; }, "releaseMatrix " + h);
            }
        }
        for (long h : new long[] {0, unknown, releasedVector, J}) {
            String suffix = "Invalid vector handle " + h + " in ";
            expectThrows(suffix + "setSourceValue.", () -> { jac.setSourceValue(h, 0, 1); return null; }, "setSourceValue " + h);
            expectThrows(suffix + "getSourceValue.", () -> jac.getSourceValue(h, 0), "getSourceValue " + h);
            expectThrows(suffix + "zeroSources.", () -> { jac.zeroSources(h); return null; }, "zeroSources " + h);
            expectThrows(suffix + "solve.", () -> steady.solve(J, h, 1e-8, 10, 1.0, result), "solve source " + h);
            if (h != 0) {
                expectThrows(suffix + "releaseVector.", () -> { jac.releaseVector(h); return null; }, "releaseVector " + h);
            }
        }
        expectUntouched(result, "result");
        // Releasing 0 does nothing; the objects refused as the wrong kind are intact.
        jac.releaseMatrix(0);
        jac.releaseVector(0);
        check(jac.getElement(J, 0, 0) == -1 && jac.getSourceValue(s, 0) == 1, "objects changed");
        check(steady.solve(J, s, 1e-8, 10, 1.0, result) == 1 && result[0] == 1, "solve after refusals");
        jac.releaseMatrix(J);
        jac.releaseVector(s);
        expectThrows("Invalid matrix handle " + J + " in releaseMatrix.", () -> { jac.releaseMatrix(J); return null; }, "second release");
    }

    public static void main(String[] args) throws QUAVException {
        check(args.length == 1, "usage: JacSourcesHostTest <case>");
        switch (args[0]) {
            case "triangularChain": triangularChain(); break;
            case "coupledTwoRelaxations": coupledTwoRelaxations(); break;
            case "droppedCompartment": droppedCompartment(); break;
            case "zeroSource": zeroSource(); break;
            case "repeatedSolves": repeatedSolves(); break;
            case "noMassTransfer": noMassTransfer(); break;
            case "noMapping": noMapping(); break;
            case "noSolution": noSolution(); break;
            case "resultArray": resultArray(); break;
            case "indexErrors": indexErrors(); break;
            case "setMatrixValueErrors": setMatrixValueErrors(); break;
            case "entriesAndElements": entriesAndElements(); break;
            case "badHandles": badHandles(); break;
            default: check(false, "unknown case " + args[0]);
        }
        System.out.println("passed: " + args[0]);
    }
}
