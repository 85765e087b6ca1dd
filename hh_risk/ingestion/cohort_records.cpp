// The records of the ingestion run: run options, cohorts with their age groups, and chemicals.
#include "cohort_records.h"

#include <iostream>
#include <mysql++/mysql++.h>
#include <strings.h>

#include "cohort_fields.h"
#include "db_connect.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "risk_keys.h"
#include "sql_text.h"

namespace quav {

namespace {

// Ages in years that an active age group spans. The table is indexed by age group, not by age
// code.
struct AgeGroupSpan {
  int entry_age;
  int last_age;
};
constexpr AgeGroupSpan kAgeGroupSpans[kAgeGroups] = {{0, 0}, {3, 5}, {8, 11}, {15, 19}, {20, 100}};

// Whether age group `group` is active for a cohort of age code `code`: a cohort passes through
// every group from the one its code names up to the adults.
bool group_active(int group, long long code) {
  // Each case is true for the codes whose group, as age_group_of_code maps it, is at or below
  // `group`. For example, code 3 (group 2) is active in groups 2, 3 and 4 but not in 0 or 1.
  // Negative codes pass every test that code 0 passes.
  switch (group) {
    case 0: return code <= 0;
    case 1: return code <= 0 || code == 4;
    case 2: return code <= 0 || code > 2;
    case 3: return code != 1;
    default: return true;
  }
}

// Runs a select of one control value on the risk ingestion database; false when it fails or finds
// no row.
bool control_value(mysqlpp::Connection& risk, const char* key, std::string& value) {
  try {
    require_connected(risk);
    mysqlpp::Query query = risk.query();
    mysqlpp::StoreQueryResult result = store_statement(
        query,
        std::string("Select control_value from control where control_info = '") + key + "' ");
    // A missing key and a failing query both give false, so the caller cannot tell them apart, and
    // `value` is left untouched in either case.
    if (!result || result.num_rows() == 0) return false;
    value = field_string(result[0][0]);
    return true;
  } catch (const mysqlpp::Exception&) {
    return false;
  }
}

}  // namespace

int age_group_of_code(long long code) {
  // group_active encodes this same mapping in its cases, so a change here has to be matched there.
  switch (code) {
    case 0: return 0;
    case 1: return 4;
    case 2: return 3;
    case 3: return 2;
    case 4: return 1;
    default: return -1;
  }
}

// ---- run options ----

int CohortSettings::read(mysqlpp::Connection& risk) {
  // The lifetime is reset to 70 on every read; it is not taken from the control table.
  lifetime = 70;
  std::string value;
  if (!control_value(risk, risk_keys::kSingleTimestep, value)) {
    std::cerr << "Error retrieving single timestep data from ingestion control file." << std::endl;
    return 1;
  }
  // Any text other than "true", in any letter case, turns the option off.
  single_timestep = strcasecmp(value.c_str(), "true") == 0;
  // The first failure returns before this key is read, so use_default_ed then keeps whatever value
  // it had before.
  if (!control_value(risk, risk_keys::kDefaultExposure, value)) {
    std::cerr << "Error retrieving default data from ingestion control file." << std::endl;
    return 1;
  }
  use_default_ed = strcasecmp(value.c_str(), "true") == 0;
  return 0;
}

// ---- cohorts ----

void CohortRecord::init(int number, long long age_code, const std::string& type,
                        const std::string& desc) {
  cohort_num = number;
  in_use = true;
  cohort_type = type;
  cohort_desc = desc;
  first_group = -1;
  for (int g = 0; g < kAgeGroups; ++g) {
    CohortAgeGroup& group = age_groups[g];
    group.active = group_active(g, age_code);
    group.entry_age = group.active ? kAgeGroupSpans[g].entry_age : 0;
    group.last_age = group.active ? kAgeGroupSpans[g].last_age : 0;
    // first_group becomes the lowest active group. group_active's default case makes group 4
    // active for every code, so first_group always ends up between 0 and 4.
    if (group.active && first_group < 0) first_group = g;
  }
  // For example, code 3 makes groups 2 to 4 active, so first_group is 2 and start_age is 8. An
  // "lf" cohort with code 4 has first_group 1 and has its start_age changed from 3 to 1.
  start_age = age_groups[first_group].entry_age;
  // A lifelong cohort that enters as a child of 1 to 5 is followed from its first birthday.
  if (first_group == 1 && lifelong()) start_age = 1;
}

// cohort_desc, ED_type, start_age, first_group and pathways keep their earlier values. Only in_use
// being false makes write_cohorts skip the slot.
void CohortRecord::make_placeholder(int number) {
  cohort_num = number;
  in_use = false;
  cohort_type = "R";
  for (CohortAgeGroup& group : age_groups) group = CohortAgeGroup{};
}

bool CohortRecord::lifelong() const { return strcasecmp(ED_type.c_str(), "lf") == 0; }

int CohortRecord::write(mysqlpp::Connection& risk) const {
  try {
    require_connected(risk);
    mysqlpp::Query query = risk.query();
    // The cohort_age column receives start_age, not the input's age code.
    exec_statement(query,
                   "insert into cohort (cohort_num, cohort_desc, cohort_age, cohort_type, ED_type) "
                   " values (" + std::to_string(cohort_num) + ", " + sql_quote(risk, cohort_desc) +
                       ", " + std::to_string(start_age) + ", " + sql_quote(risk, cohort_type) +
                       "," + sql_quote(risk, ED_type) + ")");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing cohort information to output database. " << e.what() << std::endl;
    return 1;
  }
  // The cohort row already inserted stays in place, so a 1 from this block can leave a cohort with
  // only some of its pathway rows.
  try {
    mysqlpp::Query query = risk.query();
    for (int p = 0; p < kPathwaySlots; ++p) {
      if (!pathways[p]) continue;
      exec_statement(query, "insert into cohortpath (cohort_num, path_num) values (" +
                                std::to_string(cohort_num) + ", " + std::to_string(p) + ")");
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing cohort pathway information to output database. " << e.what()
              << std::endl;
    return 1;
  }
  return 0;
}

// ---- chemicals ----

int CohortChemical::read_benchmark(mysqlpp::Connection& props, const std::string& table,
                                   const std::string& cas) {
  try {
    require_connected(props);
    mysqlpp::Query query = props.query();
    mysqlpp::StoreQueryResult result = store_statement(
        query, "Select " + select_list(input_tables::kIngestionBenchmarks) + " from " + table +
                   " where CAS = " + sql_quote(props, cas));
    // Only CAS is set here, and in_use keeps its earlier value (false on a fresh entry), so
    // write_chemical_names skips such a chemical. The result still counts as success.
    if (!result || result.num_rows() == 0) {
      std::cerr << "Failed to find health benchmark for CAS = " << cas << std::endl;
      CAS = cas;
      return 0;
    }
    const mysqlpp::Row& row = result[0];
    ChemName.clear();
    CAS = cas;
    ChemBM = field_number_or_zero<float>(row["ChemBM"]);
    // Only a value of exactly 1 marks breast-milk exposure.
    breast_milk = field_number_or_zero<int>(row["ChemBreastMilkExp"]) == 1;
    ChemCSF = field_number_or_zero<float>(row["ChemCSF"]);
    ChemName = field_string(row["ChemName"]);
    ChemRFD = field_number_or_zero<float>(row["ChemRFD"]);
    // in_use is set only after every field has been read, so an exception partway through does not
    // mark the entry as in use.
    in_use = true;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error selecting health benchmark for CAS = " << cas << ". " << e.what()
              << std::endl;
    return 1;
  }
  return 0;
}

// This updates the row that load_chemicals inserted. An update that matches no row raises nothing
// here and returns 0.
int CohortChemical::write_name(mysqlpp::Connection& risk, int number) const {
  try {
    require_connected(risk);
    mysqlpp::Query query = risk.query();
    exec_statement(query, "update chemicals set ChemName = " + sql_quote(risk, ChemName) +
                              " where chemical_num = " + std::to_string(number));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure writing chemical name to cohort results database for chemical "
              << number << ". " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace quav
