// Host-side declaration of the dynamic solve of the compartment mass balance dm/dt = J·m + s.
package vel.zelk.quav.cudral;

import vel.zelk.quav.util.QUAVException;

public class JacSourcesDynamic {
    static {
        System.loadLibrary("quav_solver");
    }

    // A problem over the jacobian and source handles; a negative handle when it cannot be made.
    public native long initialize(int neq, int nnz, double atol, double rtol, int mxstep, long jacobian,
                                  long source) throws QUAVException;

    // Integrates from t to tout, starting from the masses in y and leaving those at tout in y.
    public native int solve_c(double t, double tout, double[] y, long state) throws QUAVException;

    public native void c_cleanup(long state) throws QUAVException;
}
