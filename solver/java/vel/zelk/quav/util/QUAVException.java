// The exception the framework's native solvers throw; the library raises it with a message.
package vel.zelk.quav.util;

public class QUAVException extends Exception {
    private static final long serialVersionUID = 1L;

    public QUAVException(String message) {
        super(message);
    }
}
