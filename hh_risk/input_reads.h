// The inputs that the runs read only after the results databases are replaced, checked before
// any of them is: a run that cannot read them would otherwise end having lost the previous results.
#pragma once

#include <vector>

#include "control_file.h"

namespace mysqlpp { class Connection; }

namespace quav {

// Refuses a run switched on whose inputs it could not read once the results databases were
// replaced, for the runs `ingestion` and `inhalation` that the control file's `lines` switch on:
//  - the values they read back from `control`, found in `lines` as that table will find them
//    (on `server`, a connection to the server that a claim made): the ingestion run's "single
//    timestep" and "default", its residency period database ("ED database"), opened as the run
//    opens it, and the inhalation run's "micro model", exactly "ombrel" or "pondrel";
//  - every table that the run, and for the inhalation run its model, reads in the input
//    databases, the chemical properties database and the residency period database: each
//    database opened, each table there and readable by the run's user (table_read_refusal), and
//    those of which the run needs a row holding one.
// Tables that only some data make a run read (ED_data, breastmilk, cohortpath, HHBenchmark) are
// checked like the rest: which of them a run reads depends on rows it reads after the drop.
// Returns 0, or 1 after the message of the read that would fail: the run's own, with the reason
// in place of the server's text (the database's opening message where the run's message names a
// row, a CAS number or a cohort).
int check_input_reads(mysqlpp::Connection& server, const std::vector<ControlEntry>& lines,
                      bool ingestion, bool inhalation);

}  // namespace quav
