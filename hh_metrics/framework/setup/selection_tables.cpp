// The selection tables of the risk results database, read as lists of ids.
#include "selection_tables.h"

#include "input_tables.h"
#include "lock_wait.h"
#include "result_fields.h"

namespace quav {

namespace {

// The ids of the selection table `read` declares (its one column); `failure` heads the message of a
// read that fails, `none` (when given) the refusal of a table without ids.
SelectedIds selected(mysqlpp::Connection& results, const TableNames& in, const TableRead& read,
                     const std::string& failure, const char* none = nullptr) {
  SelectedIds found;
  const std::string& column = read.columns.at(0);
  try {
    mysqlpp::Query query = results.query();
    const mysqlpp::StoreQueryResult rows =
        store_statement(query, "select distinct " + select_list(read) + " from " + in(read.table) +
                                   " order by " + select_list(read));
    for (std::size_t i = 0; i < rows.num_rows(); ++i) {
      found.ids.push_back(int_of(rows[i][0], column.c_str()));
    }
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
  return selected(results, in, metrics_inputs::kSelectedChemicals,
                  "Error reading list of selected chemicals from risk results database. ",
                  "No selected chemicals found in risk results database.");
}

SelectedIds selected_source_types(mysqlpp::Connection& results, const TableNames& in) {
  return selected(results, in, metrics_inputs::kSelectedSourceTypes,
                  "Error reading selected source types; ");
}

SelectedIds selected_facilities(mysqlpp::Connection& results, const TableNames& in) {
  return selected(results, in, metrics_inputs::kSelectedFacilities,
                  "No selected facilities found in input database. ");
}

SelectedIds selected_study_areas(mysqlpp::Connection& results, const TableNames& in) {
  return selected(results, in, metrics_inputs::kSelectedStudyAreas,
                  "No selected study areas found in input database. ");
}

SelectedIds selected_states(mysqlpp::Connection& results, const TableNames& in) {
  return selected(results, in, metrics_inputs::kSelectedStates,
                  "Error reading list of selected states; ", "No states selected. ");
}

}  // namespace quav
