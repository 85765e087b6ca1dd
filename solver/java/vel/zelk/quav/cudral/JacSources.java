// Host-side declaration of the Jacobian and source vector that the compartment solver keeps by handle.
package vel.zelk.quav.cudral;

import vel.zelk.quav.util.QUAVException;

public class JacSources {
    static {
        System.loadLibrary("quav_solver");
    }

    public native long createMatrix(int dim) throws QUAVException;

    public native void releaseMatrix(long matrix) throws QUAVException;

    public native void setColumnLength(long matrix, int column, int length) throws QUAVException;

    public native void setEntryRow(long matrix, int column, int entry, int row) throws QUAVException;

    public native void setMatrixValue(long matrix, int column, int row, double value) throws QUAVException;

    public native double getEntryValue(long matrix, int column, int entry) throws QUAVException;

    public native double getElement(long matrix, int column, int row) throws QUAVException;

    public native long createVector(int dim) throws QUAVException;

    public native void releaseVector(long vector) throws QUAVException;

    public native void setSourceValue(long vector, int index, double value) throws QUAVException;

    public native double getSourceValue(long vector, int index) throws QUAVException;

    public native void zeroSources(long vector) throws QUAVException;

    // Overloads of the native names, as the framework's class has them.
    public void setSourceValue(long vector, double[] values) throws QUAVException {
        for (int i = 0; i < values.length; i++) {
            setSourceValue(vector, i, values[i]);
        }
    }

    public double[] getSourceValue(long vector, int[] indices) throws QUAVException {
        double[] values = new double[indices.length];
        for (int i = 0; i < indices.length; i++) {
            values[i] = getSourceValue(vector, indices[i]);
        }
        return values;
    }
}
