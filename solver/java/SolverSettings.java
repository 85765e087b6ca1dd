// Test access to the integer settings that quav_solver exports by name and hands to its integrator
// on every dynamic solve (itask: 1 integrates to tout, 2 takes one step), as a native host could set
// them; loaded from a helper library of the tests.
public class SolverSettings {
    static {
        System.loadLibrary("quav_solver_host_settings");
    }

    static native void setItask(int value);
}
