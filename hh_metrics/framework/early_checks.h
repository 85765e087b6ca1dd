// What a run checks before it replaces the risk metrics database, so that a run refused for an
// option, an input it cannot read, the sort's buffer or work files, the export file or a negative
// count of people leaves the previous metrics as they were.
#pragma once

#include <vector>

#include "control_file.h"

namespace mysqlpp {
class Connection;
}

namespace quav {

class MetricsGenerator;
struct CheckedInputs;

// Reads the run options from the control file's lines `entries` into `run`, as set-up would read
// them back from the `control` table (the run then uses them), and refuses the run with set-up's
// message for the first that set-up would refuse. Then, by those options, opens and reads what
// the run will read: the chemical properties database; the risk results database the run opens
// (that of a finished hh_risk run), its selection tables, races, analysis years and the databases
// it names (residency percentiles, microenvironmental, Ombrel population), as MetricsGenerator::
// inputs_refused reads them; the counts of people the population metrics read; the sort's buffer
// and work-file directory when lcr, lcr_lt or sci is asked for; and the export file. Each check
// returns why the run is refused, and the first refusal is printed; warnings of checks after which
// the run goes on are printed when all have passed. `server` is a connection to the server,
// attached to any database or none; `checked` names the inputs as the checks before looked them
// up. Returns 0, or 1 after the refusal.
int check_before_replacing(mysqlpp::Connection& server, const std::vector<ControlEntry>& entries,
                           const CheckedInputs& checked, MetricsGenerator& run);

}  // namespace quav
