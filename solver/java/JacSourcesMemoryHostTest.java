// Runs one case of the library's answers to very large sizes, named on the command line, in a real
// JVM: storage that is not touched before it is used, and sizes the machine or the process cannot
// hold refused with an exception while the host lives on. Exits non-zero on the first mismatch.
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import vel.zelk.quav.cudral.JacSourcesDynamic;
import vel.zelk.quav.cudral.JacSourcesSteadyState;
import vel.zelk.quav.util.QUAVException;

public class JacSourcesMemoryHostTest extends HostTestSupport {
    private static final String NO_MEMORY = "Not enough memory is available";
    private static final int LARGE = 20_000_000;
    private static final long MB = 1L << 20;

    // A field of /proc/self/status or /proc/meminfo, in bytes (the files give kB).
    private static long kilobyteField(String file, String name) throws IOException {
        for (String line : Files.readAllLines(Paths.get(file))) {
            if (line.startsWith(name + ":")) {
                return Long.parseLong(line.substring(name.length() + 1).replace("kB", "").trim()) * 1024;
            }
        }
        throw new IOException("no " + name + " in " + file);
    }

    private static long residentSet() throws IOException {
        return kilobyteField("/proc/self/status", "VmRSS");
    }

    // A 2e7-compartment Jacobian and source vector cost what the host sets in them, not the 28 bytes
    // per compartment of the matrix and 8 of the vector (about 690 MB) that they can hold.
    private static void largeSizesUntouched() throws Exception {
        long before = residentSet();
        long J = jac.createMatrix(LARGE);
        long s = jac.createVector(LARGE);
        long grown = residentSet() - before;
        System.out.printf("resident set grown by %.1f MB for a %d matrix and vector%n", grown / (double) MB, LARGE);
        check(grown < 40 * MB, "creating the matrix and vector touched " + grown / MB + " MB");
        // The storage is there, zero until set, at both ends.
        for (int c : new int[] {0, LARGE - 1}) {
            check(jac.getElement(J, c, c) == 0.0 && jac.getSourceValue(s, c) == 0.0, "element " + c + " before it is set");
            jac.setColumnLength(J, c, 2);
            check(jac.getEntryValue(J, c, 1) == 0.0, "a new entry's value");
            jac.setEntryRow(J, c, 0, c);
            jac.setMatrixValue(J, c, c, -2.5);
            jac.setSourceValue(s, c, 3.0);
            check(jac.getElement(J, c, c) == -2.5 && jac.getSourceValue(s, c) == 3.0, "element " + c + " once set");
        }
        check(jac.getElement(J, LARGE / 2, LARGE / 2) == 0.0 && jac.getSourceValue(s, LARGE / 2) == 0.0,
                "an element in the middle");
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    // A matrix of 2^31 - 1 compartments needs 60 GB for its columns alone: on a machine with less
    // memory and swap it is refused at once, instead of being granted and the host killed once filled.
    private static void sizeBeyondTheMachine() throws Exception {
        long machine = kilobyteField("/proc/meminfo", "MemTotal") + kilobyteField("/proc/meminfo", "SwapTotal");
        long needed = 28L * Integer.MAX_VALUE;
        if (machine >= needed) {
            System.out.println("this machine holds " + machine / MB + " MB: nothing to refuse");
            return;
        }
        expectThrows(NO_MEMORY, () -> jac.createMatrix(Integer.MAX_VALUE), "createMatrix(2^31 - 1)");
        // The host lives on and the library works.
        long J = jac.createMatrix(3);
        jac.releaseMatrix(J);
    }

    // Run in a JVM of its own under an address-space limit: sizes the process cannot map are refused
    // with the exception (or -100 from initialize), and the library goes on working.
    private static void impossibleSizesUnderLimit() throws Exception {
        JacSourcesDynamic dynamic = new JacSourcesDynamic();
        JacSourcesSteadyState steady = new JacSourcesSteadyState();
        expectThrows(NO_MEMORY, () -> jac.createMatrix(Integer.MAX_VALUE), "createMatrix(2^31 - 1)");
        expectThrows(NO_MEMORY, () -> jac.createMatrix(200_000_000), "createMatrix(2e8), 5.6 GB");
        expectThrows(NO_MEMORY, () -> jac.createVector(Integer.MAX_VALUE), "createVector(2^31 - 1)");
        expectThrows(NO_MEMORY, () -> jac.createVector(500_000_000), "createVector(5e8), 4 GB");
        long small = jac.createMatrix(2);
        expectThrows(NO_MEMORY, () -> { jac.setColumnLength(small, 0, 300_000_000); return null; },
                "setColumnLength(3e8), 4.8 GB");
        jac.releaseMatrix(small);
        long J = matrix(new int[][] {{0, 1}, {1}}, new double[][] {{-1, 1}, {-0.5}});
        long s = vector(5, 0);
        long state = dynamic.initialize(10_000_000, 40_000_000, 1e-12, 1e-6, 0, J, s);
        check(state == -100, "initialize(1e7, 4e7), an 11 GB work array: " + state);
        // The library goes on working.
        double[] masses = new double[2];
        check(steady.solve(J, s, 1e-13, 1000, 1.0, masses) == 2, "steady-state solve after the refusals");
        check(Math.abs(masses[0] - 5) < 1e-9 && Math.abs(masses[1] - 10) < 1e-9,
                "masses " + masses[0] + ", " + masses[1] + ", expected 5 and 10");
        jac.releaseMatrix(J);
        jac.releaseVector(s);
    }

    // Starts impossibleSizesUnderLimit in a JVM limited to 3 GB of address space (ulimit -v), small
    // enough settings for it to start within that.
    private static void impossibleSizes() throws Exception {
        String java = Paths.get(System.getProperty("java.home"), "bin", "java").toString();
        List<String> command = new ArrayList<>(List.of("/bin/sh", "-c", "ulimit -v 3000000 && exec \"$0\" \"$@\"", java,
                "-Xmx64m", "-Xss1m", "-XX:+UseSerialGC", "-XX:ReservedCodeCacheSize=32m",
                "-XX:CompressedClassSpaceSize=32m", "-XX:MaxMetaspaceSize=64m",
                "--enable-native-access=ALL-UNNAMED", "-Xcheck:jni",
                "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", System.getProperty("java.class.path"), "JacSourcesMemoryHostTest", "impossibleSizesUnderLimit"));
        ProcessBuilder builder = new ProcessBuilder(command).inheritIO();
        // Each thread's own malloc arena reserves 64 MB of address space; two are plenty here.
        builder.environment().put("MALLOC_ARENA_MAX", "2");
        int status = builder.start().waitFor();
        check(status == 0, "the JVM under the limit ended with status " + status);
    }

    public static void main(String[] args) throws Exception {
        check(args.length == 1, "usage: JacSourcesMemoryHostTest <case>");
        switch (args[0]) {
            case "largeSizesUntouched": largeSizesUntouched(); break;
            case "sizeBeyondTheMachine": sizeBeyondTheMachine(); break;
            case "impossibleSizes": impossibleSizes(); break;
            case "impossibleSizesUnderLimit": impossibleSizesUnderLimit(); break;
            default: check(false, "unknown case " + args[0]);
        }
    }
}
