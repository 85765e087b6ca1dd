// Set-up of the run, first phase: the reference rows, residency periods, races and analysis years
// that follow from the run options (run_options.cpp); then the chemical and geography phases.
#include <algorithm>
#include <iostream>

#include "connection_facts.h"
#include "control_file.h"
#include "control_readers.h"
#include "control_values.h"
#include "copied_texts.h"
#include "database_names.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
#include "reported_statement.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

namespace {

// The cancer residency periods come from the "ed database" of hh_metrics' control file, the
// hazard periods from the one hh_risk's control file gave the risk results: two databases would
// give one study two residencies. Returns 0 when both name one database (as the server compares
// database names), else 1 after a message that names both.
int same_ed_database(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                     const std::string& cancer, const std::string& hazard) {
  std::vector<std::string> folded;
  try {
    folded = server_compared(metrics, {cancer, hazard});
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error comparing the names of the residency percentile databases; " << e.what()
              << std::endl;
    return 1;
  }
  if (folded[0] == folded[1]) return 0;
  std::cerr << "Two residency percentile databases are named: \"ed database\" is " << cancer
            << " in hh_metrics' control file (the cancer residency periods) and " << hazard
            << " in the control table of the risk results database"
            << naming_attached_database(results, " ")
            << ", copied from hh_risk's control file (the hazard residency periods). Name the "
               "same database in both."
            << std::endl;
  return 1;
}

// Every year of the risk results ("analysis year=each"), ascending, appended to `years`. A list
// that cannot be read is reported and passed over. Returns 0, or 1 after its message when there
// is no year.
int every_year(mysqlpp::Connection& results, const TableNames& in, std::vector<int>& years) {
  const struct {
    std::string select;
    const char* failure;
  } lists[] = {
      {"select distinct year_num from " + in("cancer_risk"),
       "Error reading list of years from cancer_risk table; "},
      {"select distinct year_num from " + in("noncancer_risk"),
       "Error reading list of years from noncancer_risk table; "},
  };
  for (const auto& list : lists) {
    try {
      mysqlpp::Query query = results.query();
      const mysqlpp::StoreQueryResult rows = store_statement(query, list.select);
      for (std::size_t i = 0; i < rows.num_rows(); ++i) {
        years.push_back(int_of(rows[i][0], "year_num"));
      }
    } catch (const mysqlpp::Exception& e) {
      std::cerr << list.failure << e.what() << std::endl;  // set-up goes on with what it has
    }
  }
  if (years.empty()) {
    std::cerr << "No years in database. " << std::endl;
    return 1;
  }
  std::sort(years.begin(), years.end());
  years.erase(std::unique(years.begin(), years.end()), years.end());
  return 0;
}

}  // namespace

int MetricsGenerator::setup(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                            mysqlpp::Connection& chem_props) {
  try {
    if (int status = setup_options(results, metrics); status != 0) return status;
    if (int status = setup_chemicals(results, metrics, chem_props); status != 0) return status;
    return setup_geography(results, metrics);
  } catch (const FieldError& e) {
    // The steps that meet a field without a number name it in their own messages; this catches
    // the rest.
    std::cerr << "Error setting up the risk metrics run: " << e.what() << std::endl;
    return 1;
  }
}

int MetricsGenerator::setup_options(mysqlpp::Connection& results, mysqlpp::Connection& metrics) {
  if (!options_read_) {
    mysqlpp::Query query = metrics.query();
    ControlTable control(query);
    if (int status = read_options(control); status != 0) return status;
  }
  mysqlpp::Query writes = metrics.query();

  // Cancer age bins and risk bins; a failure of the age bins has printed its message and set-up
  // goes on.
  age_bins_c.write(writes, "C");
  if (int status = risk_bins_c.write(writes, "C"); status != 0) return status;
  if (calc_lcr_lt) {
    if (int status = setup_residency_periods(results, metrics, false); status != 0) return status;
  }

  // Genders and races; the status of the reference rows is not looked at.
  for (const std::string& gender : genders_c) {
    write_gender(writes, "C", gender);
    write_gender(writes, "NC", gender);
  }
  if (fit_copied_texts(metrics, results,
                       {{"races", "RaceDesc", input_tables.results("Races"), "RaceDesc"},
                        {"races", "ShortDesc", input_tables.results("Races"), "ShortDesc"}}) != 0) {
    return 1;
  }
  if (int status = setup_races(results, writes); status != 0) return status;

  // Hazard age bins and hazard bins.
  age_bins_nc.write(writes, "NC");
  if (int status = risk_bins_nc.write(writes, "NC"); status != 0) return status;
  if (calc_hq_lt) {
    if (int status = setup_residency_periods(results, metrics, true); status != 0) return status;
  }

  if (analysis_year_ == "each" && every_year(results, input_tables.results, year_list) != 0) return 1;
  return write_years(writes);
}

int MetricsGenerator::setup_residency_periods(mysqlpp::Connection& results,
                                              mysqlpp::Connection& metrics, bool hazard) {
  // The hazard metrics' residency percentile database is the one the risk results were made with.
  std::string name = cancer_ed_database_;
  if (hazard) {
    if (read_results_control_chars(results, input_tables.results("control"),
                                   metrics_keys::kResultsEdDatabase, name) != 0) {
      return 1;
    }
    if (calc_lcr_lt && same_ed_database(results, metrics, cancer_ed_database_, name) != 0) return 1;
  }
  mysqlpp::Connection residency(true);
  if (int status = open_residency_database(
          residency, name,
          hazard ? metrics_inputs::kHazardResidency : metrics_inputs::kCancerResidency);
      status != 0) {
    return status;
  }
  (hazard ? res_percentile_label_nc : res_percentile_label_c).clear();
  for (const std::string& percentile : residency_percentiles_) {
    const int status = hazard ? residency_periods_hazard(residency, percentile, start_min_nc)
                              : residency_periods_cancer(residency, percentile, start_min_c);
    if (status != 0) return status;
  }
  residency.disconnect();
  return 0;
}

int MetricsGenerator::setup_races(mysqlpp::Connection& results, mysqlpp::Query& writes) {
  auto add_race = [&](int id, const std::string& description, const std::string& short_name) {
    races_c.push_back(id);
    races_nc.push_back(id);
    write_race(writes, "C", id, description, short_name);
    write_race(writes, "NC", id, description, short_name);
  };
  auto sum_races = [&] {
    sum_races_c = sum_races_nc = true;
    add_race(0, "sum", "sum");
  };

  if (key_is(race_choice, "all")) {
    sum_races();
    return 0;
  }
  if (key_is(race_choice, "each")) {
    mysqlpp::StoreQueryResult rows;
    try {
      mysqlpp::Query query = results.query();
      rows = store_statement(query, "select RaceID, RaceDesc, ShortDesc from " +
                                        input_tables.results("Races") + " order by RaceID");
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error reading races from input database. " << e.what() << std::endl;
      return 1;
    }
    if (rows.num_rows() == 0) {
      std::cerr << "No races read from input database. Changing to sum." << std::endl;
      sum_races();
      return 0;
    }
    for (std::size_t i = 0; i < rows.num_rows(); ++i) {
      add_race(int_of(rows[i][0], "RaceID"), text_of(rows[i][1]), text_of(rows[i][2]));
    }
    return 0;
  }

  const auto race_id = parse_whole_number(race_choice);
  const std::string not_found = "RaceID not found for " + race_choice + " from input database. ";
  if (!race_id) {
    std::cerr << not_found << std::endl;
    return 1;
  }
  mysqlpp::StoreQueryResult rows;
  try {
    mysqlpp::Query query = results.query();
    rows = store_statement(query, "select RaceID, RaceDesc, ShortDesc from " +
                                      input_tables.results("Races") +
                                      " where RaceID = " + std::to_string(*race_id));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error reading RaceID " << race_choice << " from input database. " << e.what()
              << std::endl;
    return 1;
  }
  if (rows.num_rows() == 0) {
    std::cerr << not_found << std::endl;
    return 1;
  }
  add_race(int_of(rows[0][0], "RaceID"), text_of(rows[0][1]), text_of(rows[0][2]));
  return 0;
}

int MetricsGenerator::open_residency_database(mysqlpp::Connection& residency,
                                              const std::string& name, const InputDatabase& input) {
  if (name.empty()) {
    std::cerr << kNoResidencyDatabase << std::endl;
    return 1;
  }
  std::string refusal;
  try {
    connect_to(residency, credentials_, name);
    input_tables.residency = TableNames(residency, input.tables);
    refusal = input_tables.residency.refusal(name);
  } catch (const mysqlpp::Exception& e) {
    refusal = e.what();
  }
  if (refusal.empty()) return 0;
  std::cerr << "Connection to residency percentile database failed. " << refusal << std::endl;
  return 1;
}

// ---- reference rows -----------------------------------------------------------------------------

int MetricsGenerator::write_gender(mysqlpp::Query& query, const std::string& rtype,
                                   const std::string& gender) {
  return run_reported(query,
                      "insert into genders(RType, GenderID) values (" + sql_quote(query, rtype) +
                          ", " + sql_quote(query, gender) + ")",
                      "Failure writing genders to database; ");
}

int MetricsGenerator::write_race(mysqlpp::Query& query, const std::string& rtype, int race_id,
                                 const std::string& race_desc, const std::string& short_desc) {
  return run_reported(query,
                      "insert into races(RType, RaceID, RaceDesc, ShortDesc) values (" +
                          sql_quote(query, rtype) + ", " + std::to_string(race_id) + ", " +
                          sql_quote(query, race_desc) + ", " + sql_quote(query, short_desc) + ")",
                      "Failure writing races to database; ");
}

int MetricsGenerator::write_years(mysqlpp::Query& query) {
  for (int year : year_list) {
    if (run_reported(query, "insert into years(year_num) values (" + std::to_string(year) + ")",
                     "Failure writing year to database; ") != 0) {
      return 1;
    }
  }
  return 0;
}

}  // namespace quav
