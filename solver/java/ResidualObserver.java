// Test access to the residual observer that quav_solver exports (SetRTCAuxProc), as a native part of
// a host installs it: a few lines of native glue call observed() at every residual test of a solve,
// which hands the test to the listener the test set. Loaded from a helper library of the tests.
public class ResidualObserver {
    static {
        System.loadLibrary("quav_solver_observer_glue");
    }

    public interface Listener {
        void observed(int iter, double rNorm, double bNorm, int method) throws Exception;
    }

    private static volatile Listener listener;

    // The glue calls this at every test; whatever the listener throws is left pending for the library.
    private static void observed(int iter, double rNorm, double bNorm, int method) throws Exception {
        listener.observed(iter, rNorm, bNorm, method);
    }

    private static native void install();

    private static native void remove();

    // The glue's chain of observers: chain() saves what RTCAuxProc holds and installs a native observer
    // that calls the saved one; unchain() installs the saved one again. observeCalls() and chainCalls()
    // count the calls of the glue's observer (whether or not it ran the listener) and of the chain;
    // current() names what RTCAuxProc holds ("observe", "chain", "none" or "something else").
    static native void chain();

    static native void unchain();

    static native long observeCalls();

    static native long chainCalls();

    static native String current();

    // Installs the glue's observer again, keeping the listener.
    static void reinstall() {
        install();
    }

    static void set(Listener l) {
        listener = l;
        if (l != null) {
            install();
        } else {
            remove();
        }
    }
}
