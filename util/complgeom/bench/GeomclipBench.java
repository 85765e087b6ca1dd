// Times Polygon.calculateIntersection as the host calls it, on two smooth outlines of n vertices
// each (r = 100 + 6 sin 7t, jittered by a tenth of the vertex spacing) that overlap partly.
//
//   java -Djava.library.path=<dir of libgeomclip.so> -cp <classes> GeomclipBench [max-n]
import vel.zelk.quav.util.complgeom.Polygon;

public class GeomclipBench {
    private static double[][] outline(int n, double cx, double cy, double phase, long seed) {
        java.util.Random random = new java.util.Random(seed);
        double spacing = 2 * Math.PI * 100 / n;
        double[] x = new double[n], y = new double[n];
        for (int i = 0; i < n; i++) {
            double a = 2 * Math.PI * i / n;
            double r = 100 + 6 * Math.sin(7 * a + phase) + (random.nextDouble() - 0.5) * 0.2 * spacing;
            x[i] = cx + r * Math.cos(a);
            y[i] = cy + r * Math.sin(a);
        }
        return new double[][] {x, y};
    }

    public static void main(String[] args) {
        int maxN = args.length > 0 ? Integer.parseInt(args[0]) : 1000000;
        Polygon polygon = new Polygon();
        System.out.printf("%-10s %14s %10s%n", "n", "ms per call", "contours");
        for (int n = 1000; n <= maxN; n *= 10) {
            double[][] a = outline(n, 0, 0, 0, 11);
            double[][] b = outline(n, 90, 40, 1.3, 12);
            double[] xOut = new double[2 * n + 1000], yOut = new double[2 * n + 1000];
            double best = Double.MAX_VALUE;
            int contours = 0;
            double spent = 0;
            // The fastest of at least three calls (more while they take under half a second), after one
            // call that lets the JVM settle.
            polygon.calculateIntersection(a[0], a[1], b[0], b[1], xOut, yOut);
            for (int run = 0; run < 3 || (spent < 0.5 && run < 200); run++) {
                long start = System.nanoTime();
                contours = polygon.calculateIntersection(a[0], a[1], b[0], b[1], xOut, yOut);
                double s = (System.nanoTime() - start) / 1e9;
                spent += s;
                best = Math.min(best, s * 1e3);
            }
            System.out.printf("%-10d %14.3f %10d%n", n, best, contours);
        }
    }
}
