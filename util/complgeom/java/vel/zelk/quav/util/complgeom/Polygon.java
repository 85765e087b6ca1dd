// Host-side declaration of the native polygon intersection, as the framework's Java utilities declare it.
package vel.zelk.quav.util.complgeom;

public class Polygon {
    static {
        System.loadLibrary("geomclip");
    }

    public native int calculateIntersection(double[] xA, double[] yA, double[] xB, double[] yB,
                                            double[] xOut, double[] yOut);

    public native void jniTest1();
}
