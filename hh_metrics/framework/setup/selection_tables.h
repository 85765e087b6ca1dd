// The selection tables that the user adds to the risk results database between hh_risk and
// hh_metrics: the chemicals, source types and, by model, facilities and study areas (Ombrel) or
// states (Pondrel) of the metrics, each read as a list of ids, in ascending order and each once.
// Set-up reads them here, and so does the check before the risk metrics database is replaced.
#pragma once

#include <mysql++/mysql++.h>

#include <string>
#include <vector>

#include "table_names.h"

namespace quav {

// The ids of one selection table, or set-up's message when the run cannot go on with them.
struct SelectedIds {
  std::vector<int> ids;
  std::string refusal;  // empty when the ids are the run's
};

// Each reads its table on `results` (attached to the risk results database, its tables as `in`
// spells them). sel_chemicals and sel_states must hold an id; the others may be empty (an empty
// sel_SourceTypes is named by no_selected_source_types).
SelectedIds selected_chemicals(mysqlpp::Connection& results, const TableNames& in);
SelectedIds selected_source_types(mysqlpp::Connection& results, const TableNames& in);
SelectedIds selected_facilities(mysqlpp::Connection& results, const TableNames& in);
SelectedIds selected_study_areas(mysqlpp::Connection& results, const TableNames& in);
SelectedIds selected_states(mysqlpp::Connection& results, const TableNames& in);

// Set-up's note on an empty sel_SourceTypes, after which it goes on.
inline constexpr char kNoSelectedSourceTypes[] = "No selected source types in risk database.";

}  // namespace quav
