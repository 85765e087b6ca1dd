// Host-side test class whose native sumArray the library implements.
public class IntArray {
    static {
        System.loadLibrary("geomclip");
    }

    public native int sumArray(int[] a);
}
