// What a run checks before it replaces the risk metrics database, so that a run refused for a
// database it reads, a claim, a control line, an option, an input it cannot read, the sort's buffer
// or work files, the export file or a negative count of people leaves the previous metrics as they
// were.
#pragma once

#include <string>
#include <vector>

#include "control_file.h"

namespace mysqlpp {
class Connection;
}

namespace quav {

class MetricsGenerator;

// Checks, on `server` (a connection to the server, attached to no database, whose session lasts the
// run and holds its claims), whether the run of the control file `path` (its lines `entries`) may
// replace the risk metrics database `name`, in this order:
// - the control file's lines compared once, as the `control` table will store them (every option
//   is read from that comparison); the databases the run reads (the risk results databases of the
//   control file, what they and the file name) looked up, and `name` none of them;
// - the claims of the run (run.claims): the risk results database it opens, the risk metrics
//   database, and for an Ombrel run per_results;
// - the tables the run reads under one spelling in each database it reads, and every line of the
//   control file one that the `control` table takes;
// - the run options, read into `run` as set-up would read them back from the `control` table (the
//   run then uses them), with set-up's messages;
// - by those options, what the run will read, opened and read as the run will: the chemical
//   properties database; the risk results database the run opens (that of a finished hh_risk run);
//   every read the options declare (run/input_reads.h), asked of the server as the run's user in
//   each database the run reads (declared_reads_refused); the selection tables, races, analysis
//   years and the databases the results database names (residency percentiles,
//   microenvironmental, Ombrel population), as MetricsGenerator::inputs_refused reads them; the
//   counts of people the population metrics read; the sort's buffer and work-file directory when
//   lcr, lcr_lt or sci is asked for; and the export file.
// Each check returns why the run is refused, or nothing; this is the one place that prints: what
// a check says whether or not the run goes on (the readers' warnings of an option) as it is made,
// the first refusal, or once every check has passed the warnings after which the run goes on.
// Returns 0, or 1 after the refusal.
int check_before_replacing(mysqlpp::Connection& server, const std::string& name,
                           const std::vector<ControlEntry>& entries, const std::string& path,
                           MetricsGenerator& run);

}  // namespace quav
