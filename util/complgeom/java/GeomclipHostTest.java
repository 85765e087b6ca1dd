// Runs one case of the native polygon binding, named on the command line; exits non-zero on a mismatch.
import java.util.Arrays;
import vel.zelk.quav.util.complgeom.Polygon;

public class GeomclipHostTest {
    private static final double SEP = -99999999.0;
    private static final double FILL = 7.5;  // marks output elements the library must not touch

    private static final Polygon polygon = new Polygon();

    private static void check(boolean condition, String what) {
        if (!condition) {
            System.err.println("failed: " + what);
            System.exit(1);
        }
    }

    private static double[] filled(int n) {
        double[] a = new double[n];
        Arrays.fill(a, FILL);
        return a;
    }

    private static void expectPrefix(double[] actual, double[] expected, String what) {
        check(actual.length >= expected.length, what + ": array too short");
        for (int i = 0; i < expected.length; i++) {
            check(actual[i] == expected[i], what + "[" + i + "] = " + actual[i] + ", expected " + expected[i]);
        }
    }

    private static void expectUntouched(double[] a, int from, String what) {
        for (int i = from; i < a.length; i++) {
            check(a[i] == FILL, what + "[" + i + "] was written");
        }
    }

    private interface Call {
        int run();
    }

    // Runs a call that must raise the named host exception.
    private static int expectThrows(Class<? extends Throwable> type, Call call, String what) {
        try {
            int r = call.run();
            check(false, what + ": no exception, returned " + r);
            return r;
        } catch (Throwable t) {
            check(type.isInstance(t), what + ": threw " + t);
            System.out.println(what + ": " + t);
            return 0;
        }
    }

    // Puts each value into each of the four input arrays in turn (first, middle and last element):
    // every call must raise IllegalArgumentException and leave both output arrays and the inputs unchanged.
    private static void expectRefused(double[] values) {
        for (double value : values) {
            for (int array = 0; array < 4; array++) {
                for (int at : new int[] {0, 2, 3}) {
                    double[][] in = {{0, 2, 2, 0}, {0, 0, 2, 2}, {1, 3, 3, 1}, {1, 1, 3, 3}};
                    in[array][at] = value;
                    double[][] before = {in[0].clone(), in[1].clone(), in[2].clone(), in[3].clone()};
                    double[] xOut = filled(10), yOut = filled(10);
                    expectThrows(IllegalArgumentException.class,
                            () -> polygon.calculateIntersection(in[0], in[1], in[2], in[3], xOut, yOut),
                            "value " + value + " in array " + array + " at " + at);
                    expectUntouched(xOut, 0, "xOut");
                    expectUntouched(yOut, 0, "yOut");
                    for (int k = 0; k < 4; k++) check(Arrays.equals(in[k], before[k]), "input " + k + " changed");
                }
            }
        }
    }

    public static void main(String[] args) {
        check(args.length == 1, "usage: GeomclipHostTest <case>");
        switch (args[0]) {
            case "overlap": {
                // Squares [0,2]^2 and [1,3]^2 meet in [1,2]^2, listed clockwise from (2,1), then the separator.
                double[] xOut = filled(10), yOut = filled(10);
                int n = polygon.calculateIntersection(new double[] {0, 2, 2, 0}, new double[] {0, 0, 2, 2},
                        new double[] {1, 3, 3, 1}, new double[] {1, 1, 3, 3}, xOut, yOut);
                check(n == 1, "contours " + n);
                expectPrefix(xOut, new double[] {2, 1, 1, 2, SEP}, "xOut");
                expectPrefix(yOut, new double[] {1, 1, 2, 2, SEP}, "yOut");
                expectUntouched(xOut, 5, "xOut");
                expectUntouched(yOut, 5, "yOut");
                break;
            }
            case "inside": {
                // The unit square inside a 20 by 20 square is the whole intersection.
                double[] xOut = filled(5), yOut = filled(5);
                int n = polygon.calculateIntersection(new double[] {0, 1, 1, 0}, new double[] {0, 0, 1, 1},
                        new double[] {-10, 10, 10, -10}, new double[] {-10, -10, 10, 10}, xOut, yOut);
                check(n == 1, "contours " + n);
                expectPrefix(xOut, new double[] {1, 0, 0, 1, SEP}, "xOut");
                expectPrefix(yOut, new double[] {0, 0, 1, 1, SEP}, "yOut");
                break;
            }
            case "twoPieces": {
                // A bar across both arms of a U cuts two unit-wide pieces; the right one was opened last.
                double[] xOut = filled(10), yOut = filled(10);
                int n = polygon.calculateIntersection(
                        new double[] {0, 3, 3, 2, 2, 1, 1, 0}, new double[] {0, 0, 3, 3, 1, 1, 3, 3},
                        new double[] {-1, 4, 4, -1}, new double[] {2, 2, 2.5, 2.5}, xOut, yOut);
                check(n == 2, "contours " + n);
                expectPrefix(xOut, new double[] {3, 2, 2, 3, SEP, 1, 0, 0, 1, SEP}, "xOut");
                expectPrefix(yOut, new double[] {2, 2, 2.5, 2.5, SEP, 2, 2, 2.5, 2.5, SEP}, "yOut");
                break;
            }
            case "nearlyCoincident": {
                // A is a triangle (0.5,0.7), (0.6,0.9), (0.6,1) with a spike of no width down to (0.4,0.4);
                // B has its first x one unit in the last place lower. Either order gives one contour of
                // A's area, 0.1 * 0.1 / 2 = 0.005 (shoelace below).
                double[] xA = {0.5, 0.6, 0.6, 0.4}, yA = {0.7, 0.9, 1.0, 0.4};
                double[] xB = {Math.nextDown(0.5), 0.6, 0.6, 0.4}, yB = yA.clone();
                for (int order = 0; order < 2; order++) {
                    double[] xOut = filled(20), yOut = filled(20);
                    int n = order == 0 ? polygon.calculateIntersection(xA, yA, xB, yB, xOut, yOut)
                                       : polygon.calculateIntersection(xB, yB, xA, yA, xOut, yOut);
                    check(n == 1, "order " + order + ": contours " + n);
                    int k = 0;
                    while (xOut[k] != SEP) k++;
                    check(k >= 3, "order " + order + ": " + k + " vertices");
                    double twice = 0;
                    for (int i = 0; i < k; i++) {
                        int j = (i + 1) % k;
                        twice += xOut[i] * yOut[j] - xOut[j] * yOut[i];
                    }
                    check(Math.abs(-twice / 2 - 0.005) <= 0.005 * 1e-7, "order " + order + ": area " + (-twice / 2));
                }
                break;
            }
            case "empty": {
                // Disjoint squares, and squares sharing only an edge: nothing to write.
                double[] xOut = filled(4), yOut = filled(4);
                int n = polygon.calculateIntersection(new double[] {0, 1, 1, 0}, new double[] {0, 0, 1, 1},
                        new double[] {5, 6, 6, 5}, new double[] {5, 5, 6, 6}, xOut, yOut);
                check(n == 0, "disjoint contours " + n);
                n = polygon.calculateIntersection(new double[] {0, 1, 1, 0}, new double[] {0, 0, 1, 1},
                        new double[] {1, 2, 2, 1}, new double[] {0, 0, 1, 1}, xOut, yOut);
                check(n == 0, "edge-touching contours " + n);
                expectUntouched(xOut, 0, "xOut");
                expectUntouched(yOut, 0, "yOut");
                break;
            }
            case "emptyArrays": {
                double[] xOut = filled(4), yOut = filled(4);
                int n = polygon.calculateIntersection(new double[0], new double[0],
                        new double[] {0, 1, 1, 0}, new double[] {0, 0, 1, 1}, xOut, yOut);
                check(n == 0, "contours " + n);
                n = polygon.calculateIntersection(new double[] {0, 1, 1, 0}, new double[] {0, 0, 1, 1},
                        new double[0], new double[0], xOut, yOut);
                check(n == 0, "contours " + n);
                expectUntouched(xOut, 0, "xOut");
                expectUntouched(yOut, 0, "yOut");
                break;
            }
            case "longOutput": {
                double[] xOut = filled(100), yOut = filled(100);
                int n = polygon.calculateIntersection(new double[] {0, 2, 2, 0}, new double[] {0, 0, 2, 2},
                        new double[] {1, 3, 3, 1}, new double[] {1, 1, 3, 3}, xOut, yOut);
                check(n == 1, "contours " + n);
                expectUntouched(xOut, 5, "xOut");
                expectUntouched(yOut, 5, "yOut");
                break;
            }
            case "shortOutput": {
                // The result needs 5 elements; a short x or y array raises the host's bounds error and
                // neither array changes.
                double[][][] shapes = {{filled(4), filled(5)}, {filled(5), filled(4)}};
                for (double[][] out : shapes) {
                    expectThrows(ArrayIndexOutOfBoundsException.class,
                            () -> polygon.calculateIntersection(new double[] {0, 2, 2, 0}, new double[] {0, 0, 2, 2},
                                    new double[] {1, 3, 3, 1}, new double[] {1, 1, 3, 3}, out[0], out[1]),
                            "short output " + out[0].length + "/" + out[1].length);
                    expectUntouched(out[0], 0, "xOut");
                    expectUntouched(out[1], 0, "yOut");
                }
                break;
            }
            case "nullArrays": {
                for (int missing = 0; missing < 6; missing++) {
                    double[][] a = {{0, 1, 1, 0}, {0, 0, 1, 1}, {0, 1, 1, 0}, {0, 0, 1, 1}, filled(10), filled(10)};
                    a[missing] = null;
                    final double[][] args6 = a;
                    int[] result = new int[1];
                    expectThrows(NullPointerException.class, () -> {
                        result[0] = polygon.calculateIntersection(args6[0], args6[1], args6[2], args6[3], args6[4], args6[5]);
                        return result[0];
                    }, "null argument " + missing);
                }
                break;
            }
            case "unequalLengths": {
                // xA of 4 with yA of 3, then the same for B: -1, nothing written, no exception.
                double[] xOut = filled(10), yOut = filled(10);
                int n = polygon.calculateIntersection(new double[] {0, 2, 2, 0}, new double[] {0, 0, 2},
                        new double[] {1, 3, 3, 1}, new double[] {1, 1, 3, 3}, xOut, yOut);
                check(n == -1, "A mismatch returned " + n);
                n = polygon.calculateIntersection(new double[] {0, 2, 2, 0}, new double[] {0, 0, 2, 2},
                        new double[] {1, 3, 3, 1}, new double[] {1, 1, 3}, xOut, yOut);
                check(n == -1, "B mismatch returned " + n);
                expectUntouched(xOut, 0, "xOut");
                expectUntouched(yOut, 0, "yOut");
                break;
            }
            case "outOfMemory": {
                // The library under test fails one of its allocations; the host sees its own error.
                double[] xOut = filled(10), yOut = filled(10);
                double[] xA = {0, 2, 2, 0}, yA = {0, 0, 2, 2};
                expectThrows(OutOfMemoryError.class,
                        () -> polygon.calculateIntersection(xA, yA, new double[] {1, 3, 3, 1},
                                new double[] {1, 1, 3, 3}, xOut, yOut),
                        "failed allocation");
                expectUntouched(xOut, 0, "xOut");
                expectUntouched(yOut, 0, "yOut");
                check(Arrays.equals(xA, new double[] {0, 2, 2, 0}) && Arrays.equals(yA, new double[] {0, 0, 2, 2}),
                        "input changed");
                try {
                    polygon.calculateIntersection(xA, yA, xA, yA, xOut, yOut);
                } catch (OutOfMemoryError e) {
                    check(e.getMessage().startsWith("clip malloc failure: "), "message " + e.getMessage());
                }
                break;
            }
            case "elementsUnavailable": {
                // The library under test is built to find no elements behind its k-th element request
                // of a call (GEOMCLIP_FAIL_ELEMENTS_AT), with no exception pending, as a host out of
                // memory may leave it: the call raises OutOfMemoryError, writes nothing and changes
                // no input, rather than returning -1 as for unequal lengths.
                int k = Integer.parseInt(System.getenv("GEOMCLIP_FAIL_ELEMENTS_AT"));
                double[] xOut = filled(10), yOut = filled(10);
                double[][] in = {{0, 2, 2, 0}, {0, 0, 2, 2}, {1, 3, 3, 1}, {1, 1, 3, 3}};
                expectThrows(OutOfMemoryError.class,
                        () -> polygon.calculateIntersection(in[0], in[1], in[2], in[3], xOut, yOut),
                        "elements of input array " + k);
                expectUntouched(xOut, 0, "xOut");
                expectUntouched(yOut, 0, "yOut");
                check(Arrays.equals(in[0], new double[] {0, 2, 2, 0}) && Arrays.equals(in[1], new double[] {0, 0, 2, 2})
                        && Arrays.equals(in[2], new double[] {1, 3, 3, 1}) && Arrays.equals(in[3], new double[] {1, 1, 3, 3}),
                        "input changed");
                IntArray ints = new IntArray();
                if (k == 0) {
                    expectThrows(OutOfMemoryError.class, () -> ints.sumArray(new int[] {1, 2, 3}), "sumArray elements");
                } else {
                    check(ints.sumArray(new int[] {1, 2, 3}) == 6, "sumArray with its one request answered");
                }
                break;
            }
            case "nonFiniteInput": {
                // NaN or an infinity anywhere in any input array: the host's IllegalArgumentException,
                // neither output array touched, the inputs as they were.
                double[] bad = {Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY};
                expectRefused(bad);
                break;
            }
            case "overLargeInput": {
                // Past the documented limit of 1e100 in magnitude: refused like a non-finite value.
                expectRefused(new double[] {Math.nextUp(1e100), -1e101, 1e300, -Double.MAX_VALUE});
                // At the limit itself the clip works: with s = 1e100 / 3, the square [0, 2s]^2 and the
                // rectangle [s, 1e100] x [-1e100, s] overlap in [s, 2s] x [0, s].
                double s = 1e100 / 3;
                double[] xOut = filled(5), yOut = filled(5);
                int n = polygon.calculateIntersection(new double[] {0, 2 * s, 2 * s, 0}, new double[] {0, 0, 2 * s, 2 * s},
                        new double[] {s, 1e100, 1e100, s}, new double[] {s, s, -1e100, -1e100}, xOut, yOut);
                check(n == 1, "contours at the limit " + n);
                expectPrefix(xOut, new double[] {2 * s, s, s, 2 * s, SEP}, "xOut at the limit");
                expectPrefix(yOut, new double[] {0, 0, s, s, SEP}, "yOut at the limit");
                break;
            }
            case "jniTest1":
                polygon.jniTest1();
                break;
            case "sumArray": {
                IntArray ints = new IntArray();
                check(ints.sumArray(new int[0]) == 0, "empty sum");
                check(ints.sumArray(new int[] {1, 2, 3}) == 6, "1+2+3");
                // Java int addition wraps: MAX + 1 = MIN, MIN + MIN = 0, MIN + -1 = MAX.
                check(ints.sumArray(new int[] {Integer.MAX_VALUE, 1}) == Integer.MIN_VALUE, "overflow");
                check(ints.sumArray(new int[] {Integer.MIN_VALUE, Integer.MIN_VALUE}) == 0, "double minimum");
                check(ints.sumArray(new int[] {Integer.MIN_VALUE, -1}) == Integer.MAX_VALUE, "underflow");
                expectThrows(NullPointerException.class, () -> ints.sumArray(null), "null array");
                break;
            }
            default:
                check(false, "unknown case " + args[0]);
        }
        System.out.println(args[0] + ": ok");
    }
}
