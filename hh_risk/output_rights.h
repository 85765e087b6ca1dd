// The privileges an hh_risk run needs to make its outputs, asked before anything is dropped
// (results_dbs.h): every one that the statements of the run send there needs, so that a user who
// may drop the previous results but not make all of the new ones is refused first.
#pragma once

#include <vector>

#include "table_rights.h"

namespace quav {

// On a results database: create it (CREATE) and its tables, their indexes (INDEX, the ingestion
// run's unique ones included) and the `temp` table of the purge (CREATE, INSERT, SELECT); insert
// and load the rows (INSERT); stamp the end time and name the chemicals (UPDATE); purge chemicals
// and take back a stretch of rows (DELETE); widen a copied text column (ALTER); read the counts and
// the `control` table (SELECT). Under "overwrite output database" it also drops the previous
// tables and the database (DROP). No statement makes a temporary table.
inline std::vector<TableRight> results_db_rights(bool overwrite) {
  std::vector<TableRight> rights = {TableRight::kCreate, TableRight::kInsert, TableRight::kUpdate,
                                    TableRight::kDelete, TableRight::kIndex,  TableRight::kAlter,
                                    TableRight::kSelect};
  if (overwrite) rights.push_back(TableRight::kDrop);
  return rights;
}

// On the input inhalation database of an Ombrel run, where it rebuilds per_results: drop it
// (DROP), make it (CREATE), widen its gender column (ALTER), fill it from the join (INSERT),
// number its records (UPDATE), read them (SELECT) and index it and results (INDEX).
inline std::vector<TableRight> per_results_rights() {
  return {TableRight::kDrop,   TableRight::kCreate, TableRight::kAlter, TableRight::kInsert,
          TableRight::kUpdate, TableRight::kSelect, TableRight::kIndex};
}

}  // namespace quav
