// The pass of the Pondrel annual cancer risk as set-based statements that the server runs over one
// year, county and demographic group at a time (a study holds 10^4 - 10^6 persons, each with a row
// per year, source type and chemical).
#include "acr_pondrel_pass.h"

#include <iostream>
#include <set>
#include <tuple>

#include "cancer_common.h"
#include "lock_wait.h"
#include "null_records.h"
#include "pass_support.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav::cancer {

namespace {

// The persons of the group at hand with the home sector and urban/rural id of their first row.
const char* const kCreatePersonWork =
    "create temporary table pondrel_person_work (person_num int unsigned not null, hsect bigint, "
    "urban_rural_id bigint, primary key (person_num))";
// The source types for which a person has rows at all (of any chemical).
const char* const kCreateSourceRows =
    "create temporary table pondrel_source_rows (person_num int unsigned not null, SourceTypeID "
    "int not null, primary key (person_num, SourceTypeID))";
// The value of each chemical of the run per person and source type: the last row read.
const char* const kCreateChemValues =
    "create temporary table pondrel_chem_values (person_num int unsigned not null, SourceTypeID "
    "int not null, chemical_num int not null, risk_value float, primary key (person_num, "
    "SourceTypeID, chemical_num))";
// Pairs each selected chemical with every weight-of-evidence group it belongs to. Its name is
// handed to prepare_pass_chemicals before any group runs, and it is never cleared between groups.
// A chemical in two groups adds its value to both woe sums.
const char* const kCreateWoeMembers =
    "create temporary table pondrel_woe_members (chemical_num int not null, woe_id int not null, "
    "primary key (chemical_num, woe_id))";

// Shared head of the three acr_risk inserts. Each select after it must yield person, source type,
// chemical, woe id, year and value in that order, where 0 for chemical or woe id stands for all
// chemicals or no group.
const char* const kAcrRiskColumns =
    "insert into acr_risk (person_num, SourceTypeID, chemical_num, woe_id, year_num, risk_value) ";

// Every statement goes through metrics_ because MySQL temporary tables are seen only by the
// session that created them. The results table is read on that same connection by its
// database-qualified name. results_db_ is held by reference, so the caller's string must outlive
// the Pass.
class Pass {
 public:
  Pass(MetricsGenerator& run, mysqlpp::Connection& metrics, const std::string& results_db)
      : run_(run), metrics_(metrics), results_db_(results_db) {}

  // Returns 0, or the status of the first group that fails, after which no further group runs.
  int run();

 private:
  int prepare_chemicals();
  int one_group(int year, int state, int county, const DemoGroup& demo);
  int write_person_rows(int state, int county, const DemoGroup& demo);
  int write_risk_rows(int year);
  void report_missing_woe_groups();

  MetricsGenerator& run_;
  mysqlpp::Connection& metrics_;
  const std::string& results_db_;
  // A comma list pasted into "in (...)" clauses. When empty, the NULL check is skipped and
  // pondrel_chem_values stays empty, so only zero all-chemical sums can be written.
  std::string chemicals_;
  // When empty, write_risk_rows writes nothing at all for any year.
  std::string source_types_;
  // Chemicals of the run that belong to no weight-of-evidence group, reported after every group.
  std::vector<int> woe_less_chemicals_;
};

int Pass::run() {
  if (int status = prepare_chemicals(); status != 0) return status;
  std::set<std::tuple<int, int, int, int>> done;
  for (int year : run_.year_list) {
    for (const SourceGroup& g : run_.source_groups) {
      const int state = g.study_area_id(), county = g.facility_id();
      // Only source groups with source type id 0 and non-zero study area and facility ids are
      // worked on, their ids serving as state and county. For example, (6, 6001, type 0) runs,
      // while (6, 6001, type 5) and (6, 0, type 0) are skipped.
      if (g.source_type_id() != 0 || state == 0 || county == 0) continue;
      for (const DemoGroup& demo : run_.demo_groups_c) {
        // A group named twice would only meet its own rows again.
        if (!done.insert({year, state, county, demo.demo_grp()}).second) continue;
        if (int status = one_group(year, state, county, demo); status != 0) return status;
      }
    }
  }
  return 0;
}

int Pass::prepare_chemicals() {
  source_types_ = id_list(run_.source_type_ids);
  return prepare_pass_chemicals(run_, metrics_, false, "pondrel_woe_members", chemicals_,
                                woe_less_chemicals_);
}

int Pass::one_group(int year, int state, int county, const DemoGroup& demo) {
  // rows() of the insert is the number of persons found for the group.
  mysqlpp::SimpleResult persons;
  try {
    mysqlpp::Query query = metrics_.query();
    // For each person of this year, place and demographic group, only the record with the smallest
    // recnum is joined. So hsect and urban_rural_id come from the person's first record even when
    // later records differ.
    persons = execute_statement(
        query,
        "insert into pondrel_person_work (person_num, hsect, urban_rural_id) select c.person_num, "
        "c.hsect, c.urban_rural_id from " +
            results_db_ + "." + run_.input_tables.results("cancer_risk") +
            " c join (select min(recnum) as recnum from " + results_db_ + "." +
            run_.input_tables.results("cancer_risk") + " where year_num = " +
            std::to_string(year) + " and state_id = " +
            std::to_string(state) + " and county_id = " + std::to_string(county) +
            " and demo_grp = " + std::to_string(demo.demo_grp()) +
            " group by person_num) f on f.recnum = c.recnum");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "No modeled individuals for year_num = " << year << ", state_id = " << state
              << ", county_id = " << county << ", demo_grp = " << demo.demo_grp() << "; "
              << e.what() << std::endl;
    return 1;
  }
  // With no persons nothing is written and nothing needs clearing, since each finished group
  // empties the work tables.
  if (persons.rows() == 0) return 0;
  if (int status = write_person_rows(state, county, demo); status != 0) return status;
  if (int status = write_risk_rows(year); status != 0) return status;
  // Must come before the work tables are cleared, because it counts pondrel_source_rows.
  report_missing_woe_groups();
  try {
    // The next group fills the same tables. Rows left behind would break its plain inserts on
    // duplicate keys or be written into acr_risk a second time.
    execute(metrics_, "delete from pondrel_person_work");
    execute(metrics_, "delete from pondrel_source_rows");
    execute(metrics_, "delete from pondrel_chem_values");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error clearing the work tables of the annual cancer risk; " << e.what()
              << std::endl;
    return 1;
  }
  return 0;
}

// Each person at the county, state and all-states level, and with the urban/rural split at each
// level again. A person meets its own rows again in a later year (or with an urban/rural id of 0):
// those rows stand already and are passed over.
int Pass::write_person_rows(int state, int county, const DemoGroup& demo) {
  const std::string st = std::to_string(state), co = std::to_string(county);
  // Each level string supplies state_id, county_id and urban_rural_id, and the bare urban_rural_id
  // is read from pondrel_person_work. For example, state 6, county 6001 and a person with
  // urban_rural_id 1, with urban_rural_sum set, give (6,6001,0), (6,0,0), (0,0,0), (6,6001,1),
  // (6,0,1) and (0,0,1).
  std::vector<std::string> levels = {st + ", " + co + ", 0", st + ", 0, 0", "0, 0, 0"};
  if (run_.urban_rural_sum) {
    levels.push_back(st + ", " + co + ", urban_rural_id");
    levels.push_back(st + ", 0, urban_rural_id");
    levels.push_back("0, 0, urban_rural_id");
  }
  try {
    mysqlpp::Query query = metrics_.query();
    // Summed genders and races are stored as " " and 0; the age is the group's 0-based age bin.
    const std::string person_part =
        ", person_num, hsect, " + std::to_string(demo.agebin() - 1) + ", " +
        sql_quote(query, run_.sum_genders_c ? std::string(" ") : demo.gender()) + ", " +
        std::to_string(run_.sum_races_c ? 0 : demo.race_id());
    for (const std::string& level : levels) {
      execute(metrics_,
              "insert into acr (state_id, county_id, urban_rural_id, person_num, hsect, age, "
              "gender, RaceID) select " +
                  level + person_part +
                  " from pondrel_person_work on duplicate key update person_num = "
                  "acr.person_num");
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing persons of demo_grp " << demo.demo_grp()
              << " to acr table in output database; " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

int Pass::write_risk_rows(int year) {
  // No selected source type means no statement runs for this year, not even the NULL check.
  if (source_types_.empty()) return 0;
  const std::string y = std::to_string(year);
  // Shared tail: the join keeps only the group's persons, and the year and source types filter
  // their records. The chemical filter is added per statement.
  const std::string rows_of_group = " from " + results_db_ + "." +
                                    run_.input_tables.results("cancer_risk") +
                                    " c join pondrel_person_work w on w.person_num = "
                                    "c.person_num where c.year_num = " +
                                    y + " and c.SourceTypeID in (" + source_types_ + ")";
  // Runs before any work table is filled. A NULL value, which SUM would silently skip, stops the
  // pass instead, naming the first such record by recnum.
  if (!chemicals_.empty() &&
      refuse_null_record(metrics_,
                         "select " + risk_record_name("c") + rows_of_group +
                             " and c.chemical_num in (" + chemicals_ +
                             ") and c.risk_value is null order by c.recnum limit 1",
                         "Error retrieving chemical records; cancer_risk holds a NULL risk_value "
                         "in record ",
                         "Error retrieving chemical records; ") != 0) {
    return 1;
  }
  try {
    // Records of any chemical count here, selected or not. So a person whose records are all of
    // unselected chemicals still gets an all-chemicals row of 0.
    execute(metrics_,
            "insert into pondrel_source_rows (person_num, SourceTypeID) select distinct "
            "c.person_num, c.SourceTypeID" +
                rows_of_group);
    if (!chemicals_.empty()) {
      // Ordering by recnum together with the duplicate-key update lets each later record overwrite
      // an earlier one. Two records of one person, source type and chemical therefore leave only
      // the value of the higher recnum.
      execute(metrics_,
              "insert into pondrel_chem_values (person_num, SourceTypeID, chemical_num, "
              "risk_value) select c.person_num, c.SourceTypeID, c.chemical_num, c.risk_value" +
                  rows_of_group + " and c.chemical_num in (" + chemicals_ +
                  ") order by c.recnum on duplicate key update risk_value = values(risk_value)");
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error retrieving chemical records; " << e.what() << std::endl;
    return 1;
  }
  if (run_.aggregate_all) {
    // Every person and source type that has rows: the sum of the values above 0, or 0.
    try {
      // The left join keeps source rows that have no chemical values. For example, values 1.5e-6,
      // 2e-6 and -1e-6 give 3.5e-6, while only negative values, or none at all, give 0 through
      // coalesce.
      execute(metrics_, kAcrRiskColumns +
                            std::string("select s.person_num, s.SourceTypeID, 0, 0, ") + y +
                            ", coalesce(sum(case when v.risk_value > 0 then v.risk_value end), "
                            "0) from pondrel_source_rows s left join pondrel_chem_values v on "
                            "v.person_num = s.person_num and v.SourceTypeID = s.SourceTypeID "
                            "group by s.person_num, s.SourceTypeID");
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Failure storing risk results, all chemicals; " << e.what() << std::endl;
      return 1;
    }
  }
  if (run_.aggregate_none) {
    try {
      // A value of 0 is written but a negative one is not, so a chemical whose value is negative
      // has no per-chemical row.
      execute(metrics_, kAcrRiskColumns +
                            std::string("select person_num, SourceTypeID, chemical_num, 0, ") + y +
                            ", risk_value from pondrel_chem_values where risk_value >= 0");
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Failed writing risk to acr_risk file; " << e.what() << std::endl;
      return 1;
    }
  }
  if (run_.aggregate_woe) {
    try {
      // Negative values are dropped before grouping. A woe group whose members are all negative or
      // absent for a person and source type gets no row.
      execute(metrics_, kAcrRiskColumns +
                            std::string("select v.person_num, v.SourceTypeID, 0, m.woe_id, ") +
                            y +
                            ", sum(v.risk_value) from pondrel_chem_values v join "
                            "pondrel_woe_members m on m.chemical_num = v.chemical_num where "
                            "v.risk_value >= 0 group by v.person_num, v.SourceTypeID, m.woe_id");
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Failed writing cancer results to acr_risk file; " << e.what() << std::endl;
      return 1;
    }
  }
  return 0;
}

// A chemical whose weight of evidence has no group is named once per person and source type.
void Pass::report_missing_woe_groups() {
  // The count of person and source type pairs sets how many times each chemical without a group is
  // named.
  cancer::report_missing_woe_groups(metrics_, "select count(*) from pondrel_source_rows",
                                    woe_less_chemicals_);
}

}  // namespace

int acr_pondrel_pass(MetricsGenerator& run, mysqlpp::Connection& metrics,
                     const std::string& results_db) {
  try {
    // PassTables gets the four create statements and the one drop statement for all four tables.
    // Any mysqlpp exception not caught inside the pass also lands below, under the table creation
    // message.
    PassTables tables(metrics,
                      {kCreatePersonWork, kCreateSourceRows, kCreateChemValues, kCreateWoeMembers},
                      "drop temporary table if exists pondrel_person_work, pondrel_source_rows, "
                      "pondrel_chem_values, pondrel_woe_members");
    Pass pass(run, metrics, results_db);
    return pass.run();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure creating annual cancer risk tables in output database. " << e.what()
              << std::endl;
    return 1;
  }
}

}  // namespace quav::cancer
