// A small compartment model through quav_solver's host classes, as the framework drives them: air
// over three cells, surface water in two reaches, soil under the air cells and sediment under the
// reaches, with a stack emitting into the first air cell and an effluent into the first reach. Prints
// the steady-state masses, then the masses after ten intervals from an empty model, with the mass
// balance of each: mass emitted = mass held + mass lost. Ends with status 1 when a balance fails.
import java.util.ArrayList;
import java.util.List;
import vel.zelk.quav.cudral.JacSources;
import vel.zelk.quav.cudral.JacSourcesDynamic;
import vel.zelk.quav.cudral.JacSourcesSteadyState;
import vel.zelk.quav.util.QUAVException;

public class CompartmentDemo {
    // Compartments: the model's volume elements, then three that gather what leaves it.
    private static final String[] NAME = {"air 1", "air 2", "air 3", "water 1", "water 2", "soil 1", "soil 2",
                                          "soil 3", "sediment 1", "sediment 2", "degraded", "carried out", "buried"};
    private static final String[] MEDIUM = {"air", "air", "air", "water", "water", "soil", "soil", "soil", "sediment",
                                            "sediment", null, null, null};
    private static final String[] MEDIA = {"air", "water", "soil", "sediment"};
    private static final int AIR1 = 0, AIR2 = 1, AIR3 = 2, WATER1 = 3, WATER2 = 4, SOIL1 = 5, SOIL2 = 6, SOIL3 = 7,
                             SED1 = 8, SED2 = 9, DEGRADED = 10, CARRIED_OUT = 11, BURIED = 12;
    private static final int HELD = 10;  // compartments 0..9 hold mass, 10..12 gather losses
    private static final int N = NAME.length;

    // Sources in kg/day.
    private static final double STACK = 1.0, EFFLUENT = 0.5;

    private static final class Transfer {
        final int from, to;
        final double rate;  // per day

        Transfer(int from, int to, double rate) {
            this.from = from;
            this.to = to;
            this.rate = rate;
        }
    }

    private static List<Transfer> transfers() {
        List<Transfer> t = new ArrayList<>();
        // Wind carries air from cell to cell and out of the model; air deposits to the soil below and,
        // over the reaches, to the water; it degrades.
        t.add(new Transfer(AIR1, AIR2, 2.0));
        t.add(new Transfer(AIR2, AIR3, 2.0));
        t.add(new Transfer(AIR3, CARRIED_OUT, 2.0));
        int[][] airOver = {{AIR1, SOIL1, WATER1}, {AIR2, SOIL2, WATER2}, {AIR3, SOIL3, -1}};
        for (int[] a : airOver) {
            t.add(new Transfer(a[0], a[1], 0.1));
            if (a[2] >= 0) t.add(new Transfer(a[0], a[2], 0.05));
            t.add(new Transfer(a[0], DEGRADED, 0.5));
        }
        // Soil runs off into the reach it drains to, volatilises into the air above, degrades.
        int[][] soilTo = {{SOIL1, WATER1, AIR1}, {SOIL2, WATER2, AIR2}, {SOIL3, WATER2, AIR3}};
        for (int[] s : soilTo) {
            t.add(new Transfer(s[0], s[1], 0.002));
            t.add(new Transfer(s[0], s[2], 0.001));
            t.add(new Transfer(s[0], DEGRADED, 0.01));
        }
        // The river flows from reach 1 to reach 2 and out; water volatilises, settles, degrades.
        t.add(new Transfer(WATER1, WATER2, 0.3));
        t.add(new Transfer(WATER2, CARRIED_OUT, 0.3));
        int[][] waterOver = {{WATER1, AIR1, SED1}, {WATER2, AIR2, SED2}};
        for (int[] w : waterOver) {
            t.add(new Transfer(w[0], w[1], 0.01));
            t.add(new Transfer(w[0], w[2], 0.05));
            t.add(new Transfer(w[0], DEGRADED, 0.02));
        }
        // Sediment is stirred up again, buried, degrades.
        for (int[] s : new int[][] {{SED1, WATER1}, {SED2, WATER2}}) {
            t.add(new Transfer(s[0], s[1], 0.005));
            t.add(new Transfer(s[0], BURIED, 0.001));
            t.add(new Transfer(s[0], DEGRADED, 0.002));
        }
        return t;
    }

    private static boolean balanced = true;

    private static void expectBalance(double difference, double scale, String what) {
        if (!(Math.abs(difference) <= 1e-9 * scale)) {
            System.out.printf("mass balance failed %s: difference %.3e kg%n", what, difference);
            balanced = false;
        }
    }

    public static void main(String[] args) throws QUAVException {
        JacSources jac = new JacSources();
        List<Transfer> transfers = transfers();

        // The Jacobian by columns: column c loses mass at the sum of its rates out (the diagonal) and
        // passes it on at each rate (the row it goes to). The loss compartments have empty columns.
        long J = jac.createMatrix(N);
        int entries = 0;
        for (int c = 0; c < HELD; c++) {
            List<Transfer> out = new ArrayList<>();
            double total = 0;
            for (Transfer t : transfers) {
                if (t.from == c) {
                    out.add(t);
                    total += t.rate;
                }
            }
            jac.setColumnLength(J, c, out.size() + 1);
            jac.setEntryRow(J, c, 0, c);
            for (int e = 0; e < out.size(); e++) jac.setEntryRow(J, c, e + 1, out.get(e).to);
            jac.setMatrixValue(J, c, c, -total);
            for (Transfer t : out) jac.setMatrixValue(J, c, t.to, t.rate);
            entries += out.size() + 1;
        }
        long s = jac.createVector(N);
        jac.setSourceValue(s, AIR1, STACK);
        jac.setSourceValue(s, WATER1, EFFLUENT);
        double emission = STACK + EFFLUENT;

        System.out.printf("Compartment model: %d volume elements (air 3, water 2, soil 3, sediment 2), %d rates;%n",
                HELD, transfers.size());
        System.out.printf("a stack emits %.1f kg/day into air 1, an effluent %.1f kg/day into water 1.%n", STACK, EFFLUENT);
        System.out.println("What degrades, is carried out by wind and river, or is buried is gathered as lost.");

        // Steady state: the masses at which the losses balance the sources.
        JacSourcesSteadyState steady = new JacSourcesSteadyState();
        double[] masses = new double[N];
        int kept = steady.solve(J, s, 1e-13, 100000, 1.0, masses);
        System.out.printf("%n--- steady state (%d compartments solved; the loss compartments have no outflow)%n", kept);
        double held = 0, lossRate = 0;
        for (int c = 0; c < HELD; c++) {
            double rateLost = 0;
            for (Transfer t : transfers) {
                if (t.from == c && t.to >= HELD) rateLost += t.rate;
            }
            System.out.printf("  %-11s %10.4f kg%n", NAME[c], masses[c]);
            held += masses[c];
            lossRate += rateLost * masses[c];
        }
        System.out.printf("  %-11s %10.4f kg%n", "total", held);
        System.out.printf("  losses at these masses: %.6f kg/day; sources: %.6f kg/day%n", lossRate, emission);
        expectBalance(lossRate - emission, emission, "at steady state");

        // Ten intervals from an empty model. Each solve_c starts afresh from the masses it is given.
        JacSourcesDynamic dynamic = new JacSourcesDynamic();
        long state = dynamic.initialize(N, entries, 1e-12, 1e-9, 100000, J, s);
        double[] y = new double[N];
        double[] times = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
        System.out.printf("%n--- dynamic: masses in kg at the end of each interval, from an empty model at day 0%n");
        System.out.printf("%7s | %8s %8s %8s %8s | %9s | %9s %9s %7s | %9s | %9s | %s%n", "day", MEDIA[0], MEDIA[1],
                MEDIA[2], MEDIA[3], "held", NAME[DEGRADED], "carr. out", NAME[BURIED], "lost", "emitted",
                "emitted - held - lost");
        double t = 0;
        for (double tout : times) {
            int result = dynamic.solve_c(t, tout, y, state);
            if (result != 2) throw new IllegalStateException("solve_c returned " + result);
            t = tout;
            double[] medium = new double[MEDIA.length];
            double heldNow = 0;
            for (int c = 0; c < HELD; c++) {
                for (int m = 0; m < MEDIA.length; m++) {
                    if (MEDIA[m].equals(MEDIUM[c])) medium[m] += y[c];
                }
                heldNow += y[c];
            }
            double lost = y[DEGRADED] + y[CARRIED_OUT] + y[BURIED];
            double emitted = emission * t;
            double difference = emitted - heldNow - lost;
            System.out.printf("%7.0f | %8.4f %8.4f %8.4f %8.4f | %9.4f | %9.4f %9.4f %7.4f | %9.4f | %9.4f | %10.2e%n", t,
                    medium[0], medium[1], medium[2], medium[3], heldNow, y[DEGRADED], y[CARRIED_OUT], y[BURIED], lost,
                    emitted, difference);
            expectBalance(difference, emitted, "at day " + t);
        }
        System.out.printf("held at day 1000 against the steady state: %.4f of %.4f kg%n",
                sum(y, HELD), held);

        dynamic.c_cleanup(state);
        jac.releaseMatrix(J);
        jac.releaseVector(s);
        if (!balanced) System.exit(1);
    }

    private static double sum(double[] values, int count) {
        double total = 0;
        for (int i = 0; i < count; i++) total += values[i];
        return total;
    }
}
