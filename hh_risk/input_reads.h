// The inputs that the runs read only after the results databases are replaced, checked before
// any of them is: a run that cannot read them would otherwise end having lost the previous results.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control_file.h"
#include "control_lines.h"

namespace quav {

// The values the runs read back from the `control` table of their results databases before they
// read their inputs: those of the lines whose keys that table stores as the run's keys; none when
// no line holds one.
struct ReadBackValues {
  std::optional<std::string> single_timestep;
  std::optional<std::string> default_exposure;
  std::optional<std::string> ed_database;
  std::optional<std::string> micro_model;
};

// The keys of ReadBackValues, in the order read_back_values takes them from a comparison of the
// control file's lines (compare_control_lines' `names`).
std::vector<std::string> read_back_keys();

// The values of `lines` that `compared`, their comparison with read_back_keys() as names, finds.
ReadBackValues read_back_values(const ControlLineComparison& compared,
                                const std::vector<ControlEntry>& lines);

// Refuses a run switched on whose inputs it could not read once the results databases were
// replaced, for the runs `ingestion` and `inhalation` that the control file switches on:
//  - the `values` they read back from `control`: the ingestion run's "single timestep" and
//    "default", its residency period database ("ED database"), opened as the run opens it, and
//    the inhalation run's "micro model", exactly "ombrel" or "pondrel";
//  - every read that the run, and for the inhalation run its model, makes in the input databases,
//    the chemical properties database and the residency period database (input_tables.h): each
//    database opened, each table there with every column the run reads, readable by the run's
//    user (read_refusal: a column grant that leaves one out is refused), and those of which the
//    run needs a row holding one;
//  - the ranges of ADDresults as the ingestion run reads them, time steps outside 0 to 200
//    refused.
// Tables that only some data make a run read (ED_data, breastmilk, cohortpath, HHBenchmark) are
// checked like the rest: which of them a run reads depends on rows it reads after the drop.
// Returns 0, or 1 after the message of the read that would fail: the run's own, with the reason
// in place of the server's text (the database's opening message where the run's message names a
// row, a CAS number or a cohort).
int check_input_reads(const ReadBackValues& values, bool ingestion, bool inhalation);

}  // namespace quav
