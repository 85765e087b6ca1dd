// The ingestion run of hh_risk: risks per cohort, pathway and Monte Carlo iteration.
#pragma once

#include <array>
#include <map>
#include <mysql++/mysql++.h>
#include <string>
#include <tuple>
#include <vector>

#include "cohort_doses.h"
#include "cohort_ranges.h"
#include "cohort_records.h"
#include "cohort_windows.h"
#include "connection_reserve.h"
#include "db_connect.h"
#include "table_names.h"

namespace quav {

class ResultRows;

class CohortRisk {
 public:
  // `input_tables` and `chem_tables`: the tables of the input ingestion and chemical properties
  // databases as their openers looked them up.
  CohortRisk(const DbCredentials& credentials, TableNames input_tables, TableNames chem_tables);

  // Reads the input ingestion database, writes the risk ingestion database. Returns 0 / 1.
  int run(mysqlpp::Connection& input, mysqlpp::Connection& output,
          mysqlpp::Connection& chem_props);

  // ---- set-up ----
  int setup(mysqlpp::Connection& in, mysqlpp::Connection& risk, mysqlpp::Connection& props);
  int load_chemicals(mysqlpp::Connection& in, mysqlpp::Connection& risk,
                     mysqlpp::Connection& props);
  int load_pathways(mysqlpp::Connection& in, mysqlpp::Connection& risk);
  int write_pathway(mysqlpp::Connection& risk, int number, const std::string& name);
  int load_cohorts(mysqlpp::Connection& in, mysqlpp::Connection& risk);
  int write_cohorts(mysqlpp::Connection& risk);
  // Fails, naming the first, when the cohort table holds a number that no slot stands for.
  int refuse_cohorts_outside_slots(mysqlpp::Connection& in);
  int write_chemical_names(mysqlpp::Connection& risk, long long first, long long last);

  // ---- Monte Carlo loop and what follows it ----
  int run_monte_carlo(mysqlpp::Connection& in, mysqlpp::Connection& risk);
  int write_realization(mysqlpp::Connection& in, long long iteration, int ed_tag);
  int create_result_indexes(mysqlpp::Connection& risk);
  int purge_chemicals(mysqlpp::Connection& risk);

 private:
  int open_ed_database(mysqlpp::Connection& risk);
  int exposure_duration(int n, long long iteration, int ed_tag, int& ed);
  int run_cohort(mysqlpp::Connection& in, long long iteration, int ed_tag, int n);
  int write_margins_of_exposure(mysqlpp::Connection& in, long long iteration, int n, int ed,
                                int last_start);
  int write_risks(mysqlpp::Connection& in, long long iteration, int n, int ed, int last_start);
  // The chemicals of the ADDresults range, within the chemical table, that pass `wanted`.
  template <typename Wanted>
  std::vector<int> chemicals_in_range(Wanted wanted) const;
  // Ends the loop with `message`: the result rows computed before the failure are written first.
  int fail(const std::string& message);
  // Writes the pending result rows. Returns 0, or 1 after the message of the refused row.
  int flush_results();

  const DbCredentials& credentials_;
  // The input tables as the input ingestion, chemical properties and residency period databases
  // spell them; the last looked up as the run opens its database.
  TableNames input_tables_;
  TableNames chem_tables_;
  TableNames ed_tables_;
  int highest_cohort_ = 0;
  std::array<CohortRecord, kCohortSlots> cohorts_{};
  std::array<CohortChemical, kChemicalSlots> chemicals_{};
  CohortSettings settings_;

  // Working data of the Monte Carlo loop.
  InputRanges ranges_{};
  LentConnection ed_conn_;
  // Exposure durations already read, by ED tag, cohort_type, ED_type and start age.
  std::map<std::tuple<int, std::string, std::string, int>, int> ed_cache_;
  IterationDoses doses_;
  DoseHoles dose_holes_;
  ResultRows* results_ = nullptr;
};

}  // namespace quav
