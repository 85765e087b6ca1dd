// What a run checks before it replaces the risk metrics database, so that a run refused for an
// option, the sort's work files, an existing export file or a negative count of people leaves the
// previous metrics as they were.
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
// message for the first that set-up would refuse. Then, by those options: the sort's buffer
// setting and work-file directory when lcr, lcr_lt or sci is asked for (a work file is made there
// and given back); the export file, when the server can tell that it exists; and the counts of
// people the population metrics read in the databases that the risk results database the run
// opens names (`checked`: as the checks before looked them up). `server` is a connection to the
// server, attached to any database or none. Returns 0, or 1 after its message.
int check_before_replacing(mysqlpp::Connection& server, const std::vector<ControlEntry>& entries,
                           const CheckedInputs& checked, MetricsGenerator& run);

}  // namespace quav
