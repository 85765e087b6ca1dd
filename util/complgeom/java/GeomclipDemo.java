// Intersects two overlapping squares through the native library and prints the contours it returns.
import vel.zelk.quav.util.complgeom.Polygon;

public class GeomclipDemo {
    public static void main(String[] args) {
        double[] xA = {0, 2, 2, 0}, yA = {0, 0, 2, 2};
        double[] xB = {1, 3, 3, 1}, yB = {1, 1, 3, 3};
        double[] xOut = new double[16], yOut = new double[16];
        int contours = new Polygon().calculateIntersection(xA, yA, xB, yB, xOut, yOut);
        System.out.println("square (0,0)-(2,2) intersected with square (1,1)-(3,3): " + contours + " contour(s)");
        StringBuilder line = new StringBuilder();
        for (int i = 0, seen = 0; seen < contours; i++) {
            if (xOut[i] == -99999999.0) {
                System.out.println("  contour:" + line);
                line.setLength(0);
                seen++;
            } else {
                line.append(" (").append(xOut[i]).append(", ").append(yOut[i]).append(")");
            }
        }
    }
}
