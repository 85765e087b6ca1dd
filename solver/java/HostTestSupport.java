// What the host tests of the compartment solver share: the first mismatch ends the JVM with a
// non-zero status, exceptions are expected by their exact text, and Jacobians and source vectors
// are built through JacSources the way the framework builds them.
import vel.zelk.quav.cudral.JacSources;
import vel.zelk.quav.util.QUAVException;

public class HostTestSupport {
    protected static final JacSources jac = new JacSources();

    protected static void check(boolean condition, String what) {
        if (!condition) {
            System.err.println("failed: " + what);
            System.exit(1);
        }
    }

    protected interface Call {
        Object run() throws QUAVException;
    }

    // Runs a call that must throw QUAVException with exactly this message.
    protected static void expectThrows(String message, Call call, String what) {
        try {
            Object r = call.run();
            check(false, what + ": no exception, returned " + r);
        } catch (QUAVException e) {
            check(message.equals(e.getMessage()), what + ": message \"" + e.getMessage() + "\", expected \"" + message + "\"");
        } catch (Throwable t) {
            check(false, what + ": threw " + t);
        }
    }

    // A Jacobian listed by columns: rows[c][e] is the 0-based row of entry e of column c, set by
    // row as the framework does.
    protected static long matrix(int[][] rows, double[][] values) throws QUAVException {
        long h = jac.createMatrix(rows.length);
        check(h != 0, "createMatrix returned 0");
        for (int c = 0; c < rows.length; c++) {
            jac.setColumnLength(h, c, rows[c].length);
            for (int e = 0; e < rows[c].length; e++) {
                jac.setEntryRow(h, c, e, rows[c][e]);
            }
            for (int e = 0; e < rows[c].length; e++) {
                jac.setMatrixValue(h, c, rows[c][e], values[c][e]);
            }
        }
        return h;
    }

    protected static long vector(double... values) throws QUAVException {
        long h = jac.createVector(values.length);
        check(h != 0, "createVector returned 0");
        jac.setSourceValue(h, values);
        return h;
    }
}
