// Set-up of the run, first phase: the run options read one key at a time from the `control`
// tables, with the bins, genders, races, residency periods and analysis years that follow from
// them; then the chemical and geography phases.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <iterator>

#include "connection_facts.h"
#include "control_file.h"
#include "control_readers.h"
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

// The residency percentile flags in the order they are read, with the percentile each selects.
const struct {
  const char* key;
  const char* percentile;
} kResidencyFlags[] = {
    {metrics_keys::kResidencyMean, "mean"}, {metrics_keys::kResidencyMedian, "50"},
    {metrics_keys::kResidency75, "75"},     {metrics_keys::kResidency90, "90"},
    {metrics_keys::kResidency95, "95"},     {metrics_keys::kResidency99, "99"},
};
constexpr int kResidencyFlagCount = static_cast<int>(std::size(kResidencyFlags));

// The statistics of a percentile option, compared exactly.
bool is_statistic(const std::string& text) {
  for (const char* s : {"mean", "50", "90", "95", "99", "max"}) {
    if (text == s) return true;
  }
  return false;
}

std::string averaging_label(const std::string& percentile) {
  const bool plain = percentile == "mean" || percentile == "max";
  return percentile + (plain ? "" : "th%") + " age group averaging";
}

std::string max_ages_label(const char* head, const AgeBinSet& bins) {
  std::string label = head;
  for (int i = 0; i < AgeBinSet::kBins; ++i) {
    if (i > 0) label += ",";
    label += std::to_string(bins.bin(i).max_age());
  }
  return label + " yrs)";
}

// The leading whole number of a text: decimal digits after optional blanks and a sign; 0 when
// there are none.
int leading_whole_number(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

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
  mysqlpp::Query control = metrics.query();
  mysqlpp::Query writes = metrics.query();

  // 1. The exposure model.
  if (read_control_chars(control, metrics_keys::kMicroModel, micro_model) != 0) return 1;
  if (key_is(micro_model, "ombrel")) {
    model_ombrel = true;
  } else if (key_is(micro_model, "pondrel")) {
    model_pondrel = true;
  } else {
    std::cerr << "Micro model must be either ombrel or pondrel." << std::endl;
    return 1;
  }
  if (model_pondrel &&
      read_control_bool(control, metrics_keys::kUrbanRuralSum, urban_rural_sum) != 0) {
    return 1;
  }

  // 2. Cancer age bins and risk bins.
  calc_cancer = true;
  if (int status = age_bins_c.read_max_ages(metrics, ""); status != 0) return status;
  age_bins_c.write(writes, "C");  // a failure has printed its message; set-up goes on
  agebin_label_c = max_ages_label("cancer age group bin breakpoints (", age_bins_c);
  if (int status = risk_bins_c.read_maxima(metrics, true); status != 0) return status;
  if (int status = risk_bins_c.write(writes, "C"); status != 0) return status;

  // 3. The statistic of the age groups.
  if (read_control_chars(control, metrics_keys::kIndividualPercentile, percentile_c) != 0) return 1;
  if (!is_statistic(percentile_c)) {
    std::cerr << "Invalid selection for individual percentile, " << percentile_c << std::endl;
    return 1;
  }
  percentile_l = percentile_c;
  percentile_label_c = averaging_label(percentile_c);

  // 4. Ombrel: residency periods of the less-than-lifetime cancer metrics.
  bool residency_flags[kResidencyFlagCount] = {};
  std::string cancer_ed_database;
  if (model_ombrel) {
    for (int i = 0; i < kResidencyFlagCount; ++i) {
      if (read_control_bool(control, kResidencyFlags[i].key, residency_flags[i]) != 0) return 1;
      calc_lcr_lt = calc_lcr_lt || residency_flags[i];
    }
  }
  if (calc_lcr_lt) {
    std::string start;
    if (read_control_chars(control, metrics_keys::kStartingAge, start) != 0) return 1;
    if (start == "min") {
      start_min_c = true;
    } else if (start == "median") {
      start_median_c = true;
    } else {
      std::cerr << "Need to select to start aging at either minimum or median of age group. "
                << std::endl;
      return 1;
    }
    if (read_control_chars(control, metrics_keys::kEdDatabase, cancer_ed_database) != 0) return 1;
    mysqlpp::Connection residency(true);
    if (int status = open_residency_database(residency, cancer_ed_database,
                                             metrics_inputs::kCancerResidency);
        status != 0) {
      return status;
    }
    res_percentile_label_c.clear();
    for (int i = 0; i < kResidencyFlagCount; ++i) {
      if (!residency_flags[i]) continue;
      if (int status =
              residency_periods_cancer(residency, kResidencyFlags[i].percentile, start_min_c);
          status != 0) {
        return status;
      }
    }
    residency.disconnect();
  }

  // 5. Chemical aggregation.
  if (read_control_bool(control, metrics_keys::kAggregateNone, aggregate_none) != 0 ||
      read_control_bool(control, metrics_keys::kAggregateOrgan, aggregate_organ) != 0 ||
      read_control_bool(control, metrics_keys::kAggregateWoe, aggregate_woe) != 0 ||
      read_control_bool(control, metrics_keys::kAggregateAll, aggregate_all) != 0) {
    return 1;
  }

  // 6. Genders and races; the status of the reference rows is not looked at.
  if (read_control_chars(control, metrics_keys::kGender, gender_choice) != 0) return 1;
  if (key_is(gender_choice, "all")) {
    sum_genders_c = sum_genders_nc = true;
    genders_c.push_back(" ");
    genders_nc.push_back(" ");
    write_gender(writes, "C", " ");
    write_gender(writes, "NC", " ");
  }
  for (const char* id : {"M", "F"}) {
    const char* single = id[0] == 'M' ? "m" : "f";
    if (!key_is(gender_choice, single) && !key_is(gender_choice, "each")) continue;
    genders_c.push_back(id);
    genders_nc.push_back(id);
    write_gender(writes, "C", id);
    write_gender(writes, "NC", id);
  }
  if (genders_c.empty()) {
    std::cerr << "Invalid selection for gender, " << gender_choice << std::endl;
    return 1;
  }
  gender_choice_nc = gender_choice;
  if (fit_copied_texts(metrics, results,
                       {{"races", "RaceDesc", input_tables.results("Races"), "RaceDesc"},
                        {"races", "ShortDesc", input_tables.results("Races"), "ShortDesc"}}) != 0) {
    return 1;
  }
  if (int status = setup_races(results, writes, control); status != 0) return status;

  // 7. The cancer switches.
  if (read_control_bool(control, metrics_keys::kLifetime, calc_lcr) != 0 ||
      read_control_bool(control, metrics_keys::kRbf, calc_rbf) != 0 ||
      read_control_bool(control, metrics_keys::kPrd, calc_prd) != 0 ||
      read_control_bool(control, metrics_keys::kSci, calc_sci) != 0) {
    return 1;
  }
  if (calc_sci) {
    if (read_control_int(control, metrics_keys::kIncidenceYears, stat_incidence_nyrs) != 0) {
      return 1;
    }
    if (stat_incidence_nyrs < 1) {
      // No exposure years give no cases; fewer would make them negative.
      std::cerr << "Invalid selection for stat_incidence_nyrs, " << stat_incidence_nyrs
                << ": the cancer incidence needs at least 1 exposure year." << std::endl;
      return 1;
    }
    exposure_years_label = std::to_string(stat_incidence_nyrs) + " exposure year" +
                           (stat_incidence_nyrs > 1 ? "s" : "");
  }

  // 8. Hazard age bins and hazard bins, read from the same keys.
  calc_noncancer = true;
  if (int status = age_bins_nc.read_max_ages(metrics, ""); status != 0) return status;
  age_bins_nc.write(writes, "NC");
  agebin_label_nc = max_ages_label("hazard age group bin breakpoints (", age_bins_nc);
  if (int status = risk_bins_nc.read_maxima(metrics, false); status != 0) return status;
  if (int status = risk_bins_nc.write(writes, "NC"); status != 0) return status;
  percentile_label_nc = averaging_label(percentile_l);

  // 9. The percentile hazard estimates.
  if (read_control_bool(control, metrics_keys::kLifetime, calc_pahq) != 0) return 1;
  if (calc_pahq) {
    if (read_control_chars(control, metrics_keys::kIndividualPercentile, percentile_nc) != 0) {
      return 1;
    }
    if (!is_statistic(percentile_nc)) {
      std::cerr << "Invalid selection for noncancer percentile, " << percentile_nc << std::endl;
      return 1;
    }
  }

  // 10. Ombrel: residency periods of the less-than-lifetime hazard metrics; the residency
  // percentile database is the one the risk results were made with.
  if (model_ombrel) {
    for (int i = 0; i < kResidencyFlagCount; ++i) {
      if (read_control_bool(control, kResidencyFlags[i].key, residency_flags[i]) != 0) return 1;
      calc_hq_lt = calc_hq_lt || residency_flags[i];
    }
  }
  if (calc_hq_lt) {
    std::string start;
    if (read_control_chars(control, metrics_keys::kStartingAge, start) != 0) return 1;
    if (start == "min") {
      start_min_nc = true;
    } else if (start == "median") {
      start_median_nc = true;
    } else {
      std::cerr << "Need to select either to start aging at minimum or median of age group. "
                << std::endl;
      return 1;
    }
    std::string ed_database;
    if (read_results_control_chars(results, input_tables.results("control"),
                                   metrics_keys::kResultsEdDatabase, ed_database) != 0) {
      return 1;
    }
    if (calc_lcr_lt && same_ed_database(results, metrics, cancer_ed_database, ed_database) != 0) {
      return 1;
    }
    mysqlpp::Connection residency(true);
    if (int status =
            open_residency_database(residency, ed_database, metrics_inputs::kHazardResidency);
        status != 0) {
      return status;
    }
    res_percentile_label_nc.clear();
    for (int i = 0; i < kResidencyFlagCount; ++i) {
      if (!residency_flags[i]) continue;
      if (int status =
              residency_periods_hazard(residency, kResidencyFlags[i].percentile, start_min_nc);
          status != 0) {
        return status;
      }
    }
    residency.disconnect();
  }

  // 11. The noncancer switches.
  if (read_control_bool(control, metrics_keys::kHbf, calc_hbf) != 0 ||
      read_control_bool(control, metrics_keys::kPhd, calc_phd) != 0 ||
      read_control_bool(control, metrics_keys::kLifetime, calc_hq_l) != 0) {
    return 1;
  }

  // 12. Analysis years.
  std::string analysis_year;
  if (read_control_chars(control, metrics_keys::kAnalysisYear, analysis_year) != 0) return 1;
  if (analysis_year == "each") {
    const struct {
      std::string select;
      const char* failure;
    } lists[] = {
        {"select distinct year_num from " + input_tables.results("cancer_risk"),
         "Error reading list of years from cancer_risk table; "},
        {"select distinct year_num from " + input_tables.results("noncancer_risk"),
         "Error reading list of years from noncancer_risk table; "},
    };
    for (const auto& list : lists) {
      try {
        mysqlpp::Query query = results.query();
        const mysqlpp::StoreQueryResult rows = store_statement(query, list.select);
        for (std::size_t i = 0; i < rows.num_rows(); ++i) {
          year_list.push_back(int_of(rows[i][0], "year_num"));
        }
      } catch (const mysqlpp::Exception& e) {
        std::cerr << list.failure << e.what() << std::endl;  // set-up goes on with what it has
      }
    }
    if (year_list.empty()) {
      std::cerr << "No years in database. " << std::endl;
      return 1;
    }
    std::sort(year_list.begin(), year_list.end());
    year_list.erase(std::unique(year_list.begin(), year_list.end()), year_list.end());
  } else {
    year_list.push_back(leading_whole_number(analysis_year));
  }
  return write_years(writes);
}

int MetricsGenerator::setup_races(mysqlpp::Connection& results, mysqlpp::Query& writes,
                                  mysqlpp::Query& control) {
  if (read_control_chars(control, metrics_keys::kRace, race_choice) != 0) return 1;
  race_choice_nc = race_choice;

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
    std::cerr << "No file name specified for residency percentile database. " << std::endl;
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
