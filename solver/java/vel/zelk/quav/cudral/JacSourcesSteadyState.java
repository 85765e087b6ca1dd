// Host-side declaration of the steady-state solve of the compartment mass balance.
package vel.zelk.quav.cudral;

import vel.zelk.quav.util.QUAVException;

public class JacSourcesSteadyState {
    static {
        System.loadLibrary("quav_solver");
    }

    // Writes the masses of the jacobian's n compartments into result[0..n-1]; returns how many
    // compartments were kept (those with mass transfer out).
    public native int solve(long jacobian, long source, double accuracy, int maxIter, double omega,
                            double[] result) throws QUAVException;
}
