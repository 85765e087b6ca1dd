// The selection tables of the risk results database, read as lists of ids.
#include "selection_tables.h"

#include "lock_wait.h"
#include "result_fields.h"

namespace quav {

namespace {

// The ids of `column` of `table`; `failure` heads the message of a read that fails, `none` (when
// given) the refusal of a table without ids.
SelectedIds selected(mysqlpp::Connection& results, const TableNames& in, const char* table,
                     const char* column, const std::string& failure, const char* none = nullptr) {
  SelectedIds found;
  try {
    mysqlpp::Query query = results.query();
    const mysqlpp::StoreQueryResult rows =
        store_statement(query, std::string("select distinct ") + column + " from " + in(table) +
                                   " order by " + column);
    for (std::size_t i = 0; i < rows.num_rows(); ++i) found.ids.push_back(int_of(rows[i][0], column));
  } catch (const std::exception& e) {
    // A query failure, or an id that holds no number.
    found.ids.clear();
    found.refusal = failure + e.what();
    return found;
  }
  if (found.ids.empty() && none != nullptr) found.refusal = none;
  return found;
}

}  // namespace

SelectedIds selected_chemicals(mysqlpp::Connection& results, const TableNames& in) {
  return selected(results, in, "sel_chemicals", "chemical_num",
                  "Error reading list of selected chemicals from risk results database. ",
                  "No selected chemicals found in risk results database.");
}

SelectedIds selected_source_types(mysqlpp::Connection& results, const TableNames& in) {
  return selected(results, in, "sel_SourceTypes", "SourceTypeID",
                  "Error reading selected source types; ");
}

SelectedIds selected_facilities(mysqlpp::Connection& results, const TableNames& in) {
  return selected(results, in, "sel_Facilities", "FacilityID",
                  "No selected facilities found in input database. ");
}

SelectedIds selected_study_areas(mysqlpp::Connection& results, const TableNames& in) {
  return selected(results, in, "sel_StudyAreas", "StudyAreaID",
                  "No selected study areas found in input database. ");
}

SelectedIds selected_states(mysqlpp::Connection& results, const TableNames& in) {
  return selected(results, in, "sel_states", "state_id", "Error reading list of selected states; ",
                  "No states selected. ");
}

}  // namespace quav
