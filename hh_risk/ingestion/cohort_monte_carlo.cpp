// The Monte Carlo loop of the ingestion run: exposure durations, windows over the time steps,
// cancer risks, hazard quotients and breast-milk margins of exposure; then the result indexes and
// the purge of chemicals without results.
#include <algorithm>
#include <ctime>
#include <iostream>
#include <mysql++/mysql++.h>

#include "cohort_fields.h"
#include "cohort_result_rows.h"
#include "cohort_risk.h"
#include "lock_wait.h"
#include "results_dbs.h"
#include "risk_keys.h"
#include "sql_text.h"

namespace quav {

namespace {

// The dose of group `g` at time step `k` of a series whose last time step is `last_step`. A
// window that runs past the series sees the dose of its last step in every later year, whatever
// the number of the series' first step.
float dose_at(const DoseTable& table, int g, long long k, long long last_step) {
  // Steps past last_step read the dose of last_step. With last_step 200, step 205 reads step 200.
  return table.dose[g][std::min(k, last_step)];
}

// Fields go in as given, already as SQL text, joined by commas. {"3", "1", "NULL", "7"} gives
// "(3,1,NULL,7)".
std::string tuple_of(std::initializer_list<std::string> fields) {
  std::string tuple = "(";
  for (const std::string& field : fields) {
    if (tuple.size() > 1) tuple += ',';
    tuple += field;
  }
  return tuple + ")";
}

std::string text_of(long long value) { return std::to_string(value); }

// A nullable integer of the input as it goes back into a statement.
std::string integer_or_null(const mysqlpp::String& field) {
  // A non-NULL value is parsed and rewritten as an integer, so text that is not a number raises
  // instead of reaching the statement.
  return field.is_null() ? "NULL" : std::to_string(field_number<long long>(field));
}

// A cohort as a failure names it with what the run looked up for it: its description, type and
// ED type, which "default=true" makes 95 for every cohort whatever the input says.
std::string cohort_looked_up(const CohortRecord& cohort, bool default_ed) {
  return "Cohort " + text_of(cohort.cohort_num) + " (" + cohort.cohort_desc + "), cohort_type '" +
         cohort.cohort_type + "', ED_type '" + cohort.ED_type + "'" +
         (default_ed ? " (every cohort's with \"default=true\")" : "");
}

}  // namespace

// ---- the loop ----

int CohortRisk::run_monte_carlo(mysqlpp::Connection& in, mysqlpp::Connection& risk) {
  // results_ points at this local buffer. Release clears it and gives back the ED connection on
  // every return, including through the catch, so results_ never outlives the buffer.
  ResultRows results(risk);
  results_ = &results;
  struct Release {
    CohortRisk& run;
    ~Release() {
      run.results_ = nullptr;
      run.ed_conn_.give_back();
    }
  } release{*this};

  // The ranges bound every loop below, and the ED database must be open before any
  // exposure-duration lookup.
  if (int status = read_input_ranges(in, input_tables_("ADDresults"), ranges_); status != 0) {
    return status;
  }
  if (int status = open_ed_database(risk); status != 0) return status;
  // The clock seeds draws only when ED tags are random. Otherwise the loop never consults draws.
  Rand15 draws(static_cast<std::uint32_t>(settings_.random_ed ? std::time(nullptr) : 0));
  if (int status = write_chemical_names(risk, ranges_.first_chemical, ranges_.last_chemical);
      status != 0) {
    return status;
  }
  // Declared outside the try so the catch can name the iteration that failed.
  long long iteration = ranges_.first_iteration;
  try {
    for (; iteration <= ranges_.last_iteration; ++iteration) {
      // Doses are then loaded lazily at most once per iteration and shared by every cohort of it.
      doses_.start_iteration(iteration);
      const int ed_tag = settings_.random_ed ? ed_tag_of_draw(draws.next()) : 1;
      if (int status = write_realization(in, iteration, ed_tag); status != 0) return status;
      for (int n = 0; n <= highest_cohort_; ++n) {
        if (!cohorts_[n].in_use) continue;
        if (int status = run_cohort(in, iteration, ed_tag, n); status != 0) return status;
      }
      // Each iteration's rows are written at its end, in addition to any earlier flushes triggered
      // by should_flush().
      if (int status = flush_results(); status != 0) return status;
    }
  } catch (const std::exception& e) {
    // A value that cannot be written as a number (a risk beyond the range of a float, say).
    return fail("Error computing ingestion results for Monte Carlo = " + text_of(iteration) +
                ". " + e.what());
  }
  // The hole warning is printed once for the whole run, and only when the loop finishes; an
  // earlier return skips it.
  if (const std::string holes = dose_holes_.warning(ranges_.first_step, ranges_.last_step);
      !holes.empty()) {
    std::cerr << holes << std::endl;
  }
  return 0;
}

// The ED database name is read from the control table of the results connection. An absent row and
// a query failure both stop the run with status 1.
int CohortRisk::open_ed_database(mysqlpp::Connection& risk) {
  std::string name;
  try {
    require_connected(risk);
    mysqlpp::StoreQueryResult result = store_statement(
        risk, std::string("select control_value from control where control_info = '") +
                  risk_keys::kEdDatabase + "'");
    if (!result || result.num_rows() == 0) {
      std::cerr << "ED database not specified in control file. No \"ED database\" line."
                << std::endl;
      return 1;
    }
    name = field_string(result[0][0]);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "ED database not specified in control file. " << e.what() << std::endl;
    return 1;
  }
  return open_residency_period_db(credentials_, name, ed_conn_, ed_tables_);
}

// Writes one MonteCarlo row per iteration: iteration, ED tag, realization tag and run number, the
// last two NULL where the input holds NULL.
int CohortRisk::write_realization(mysqlpp::Connection& in, long long iteration, int ed_tag) {
  std::string tag, run;
  try {
    require_connected(in);
    mysqlpp::StoreQueryResult result =
        store_statement(in,
                        "select HE_ing_real_tag, cudral_run_num from " +
                            input_tables_("realization") + " where real_num = " +
                            text_of(iteration));
    if (!result || result.num_rows() == 0) {
      return fail("Error reading realization tags from ingestion database. No realization row "
                  "for real_num " + text_of(iteration) + ".");
    }
    tag = integer_or_null(result[0]["HE_ing_real_tag"]);
    run = integer_or_null(result[0]["cudral_run_num"]);
  } catch (const mysqlpp::Exception& e) {
    return fail(std::string("Error reading realization tags from ingestion database. ") +
                e.what());
  }
  results_->add(ResultTable::MonteCarlo, tuple_of({text_of(iteration), text_of(ed_tag), tag, run}));
  return 0;
}

// ---- one cohort in one iteration ----

int CohortRisk::exposure_duration(int n, long long iteration, int ed_tag, int& ed) {
  const CohortRecord& cohort = cohorts_[n];
  // Lifelong cohorts take 70 years without a lookup.
  if (cohort.lifelong()) {
    ed = 70;
    return 0;
  }
  // The cache key covers everything the query depends on. Cohorts sharing it, and later iterations
  // with the same tag, reuse the value. With fixed tags, tag 1, each key is read once per run.
  const auto key = std::make_tuple(ed_tag, cohort.cohort_type, cohort.ED_type, cohort.start_age);
  if (const auto found = ed_cache_.find(key); found != ed_cache_.end()) {
    ed = found->second;
    return 0;
  }
  const std::string error = "Error reading exposure duration for cohort " + text_of(n) +
                            ", iteration " + text_of(iteration) + ". ";
  try {
    // Of the age brackets that end at or after the cohort's start age, the first is the one the
    // cohort starts in.
    mysqlpp::StoreQueryResult result = store_statement(
        ed_conn_, "select ED_cancer_value from " + ed_tables_("ED_data") +
                      " where ED_tag = " + text_of(ed_tag) +
                      " and cohort_type = " + sql_quote(ed_conn_, cohort.cohort_type) +
                      " and ED_type = " + sql_quote(ed_conn_, cohort.ED_type) +
                      " and end_age >= " + text_of(cohort.start_age) + " order by end_age");
    if (!result || result.num_rows() == 0) {
      return fail(error + "No ED_data row for this cohort. " +
                  cohort_looked_up(cohort, settings_.use_default_ed) + ": no row of ED_tag " +
                  text_of(ed_tag) + " with an end_age of " + text_of(cohort.start_age) +
                  " (its start age) or more.");
    }
    // A NULL value raises the wrapper's BadConversion, which the handler below reports.
    ed = field_number<int>(result[0][0]);
  } catch (const mysqlpp::Exception& e) {
    return fail(error + e.what());
  }
  // A window must span at least one year; a shorter one would give margins but never a risk.
  if (ed < 1) return fail(error + "ED_cancer_value " + text_of(ed) + " is below 1 year.");
  // Only values that passed the check are cached, so a failure is met again at the next lookup.
  ed_cache_.emplace(key, ed);
  return 0;
}

// The ED is stored on the cohort before its windows are built. Margins, for cohorts whose first
// group is index kAgeGroups - 1, are written before risks.
int CohortRisk::run_cohort(mysqlpp::Connection& in, long long iteration, int ed_tag, int n) {
  CohortRecord& cohort = cohorts_[n];
  int ed = 0;
  if (int status = exposure_duration(n, iteration, ed_tag, ed); status != 0) return status;
  cohort.exposure_duration = ed;
  const int last_start =
      last_window_start(static_cast<int>(ranges_.first_step), static_cast<int>(ranges_.last_step),
                        ed, settings_.single_timestep);
  if (cohort.first_group == kAgeGroups - 1) {
    if (int status = write_margins_of_exposure(in, iteration, n, ed, last_start); status != 0) {
      return status;
    }
  }
  return write_risks(in, iteration, n, ed, last_start);
}

template <typename Wanted>
std::vector<int> CohortRisk::chemicals_in_range(Wanted wanted) const {
  std::vector<int> list;
  // Clamping to the chemical slots keeps an input range wider than the table from indexing past
  // chemicals_. The list is ascending.
  const long long first = std::max<long long>(ranges_.first_chemical, 0);
  const long long last = std::min<long long>(ranges_.last_chemical, kChemicalSlots - 1);
  for (long long c = first; c <= last; ++c) {
    if (wanted(chemicals_[c])) list.push_back(static_cast<int>(c));
  }
  return list;
}

int CohortRisk::write_margins_of_exposure(mysqlpp::Connection& in, long long iteration, int n,
                                          int ed, int last_start) {
  const std::vector<int> chemicals = chemicals_in_range([](const CohortChemical& chem) {
    return chem.in_use && chem.breast_milk && chem.ChemBM != 0;
  });
  InfantDoseTable infant;
  for (int c : chemicals) {
    for (long long v = ranges_.first_ve; v <= ranges_.last_ve; ++v) {
      try {
        // Breast-milk rows are read only when some cohort and chemical first needs them in the
        // iteration.
        if (!doses_.breast_milk_loaded()) {
          doses_.load_breast_milk(in, input_tables_("breastmilk"));
        }
        doses_.fill_infant(n, c, v, infant);
      } catch (const std::exception& e) {
        return fail("Error reading infantADD values for Monte Carlo = " + text_of(iteration) +
                    ", cohort = " + text_of(n) + ", chemical = " + text_of(c) +
                    ", Volume Element = " + text_of(v) + ". " + e.what());
      }
      // A key with no rows still writes rows here, each with a margin of 0.
      for (long long t = ranges_.first_step; t <= last_start; ++t) {
        // The window of the infant's dose reaches one time step further than the exposure.
        float largest = 0.0f;
        // Covers ed + 1 steps, t to t + ed, capped at the array's end rather than at last_step.
        // With t 10 and ed 3, steps 10 to 13 are read.
        for (long long k = t; k <= t + ed && k < kTimeStepSlots; ++k) {
          if (infant.dose[k] > largest) largest = infant.dose[k];
        }
        const float margin = largest / chemicals_[c].ChemBM;
        results_->add(ResultTable::Moe, tuple_of({text_of(iteration), text_of(n), text_of(t),
                                                  text_of(v), text_of(c), sql_real(margin)}));
      }
      // Checked after each VE, so the buffer is flushed before it grows past its limit.
      if (results_->should_flush()) {
        if (int status = flush_results(); status != 0) return status;
      }
    }
  }
  return 0;
}

int CohortRisk::write_risks(mysqlpp::Connection& in, long long iteration, int n, int ed,
                            int last_start) {
  const CohortRecord& cohort = cohorts_[n];
  // A lookup by chemical number for the series loop, whose series can name any chemical.
  std::array<bool, kChemicalSlots> wanted{};
  const std::vector<int> chemicals = chemicals_in_range([](const CohortChemical& chem) {
    return chem.in_use && (chem.ChemCSF > 0 || chem.ChemRFD > 0);
  });
  for (int c : chemicals) wanted[c] = true;
  int first_pathway = -1;
  for (int p = 0; p < kPathwaySlots && first_pathway < 0; ++p) {
    if (cohort.pathways[p]) first_pathway = p;
  }
  // Returning here means a cohort with no pathway or no chemical with a slope factor or reference
  // dose never causes ADDresults to be read.
  if (first_pathway < 0 || chemicals.empty()) return 0;

  if (!doses_.add_loaded()) {
    try {
      doses_.load_add(in, input_tables_("ADDresults"));
    } catch (const mysqlpp::Exception& e) {
      // The whole table loads in one read, so the message names the first pathway, chemical and VE
      // of the request rather than the row at fault.
      return fail("Error reading ADD values for Monte Carlo = " + text_of(iteration) +
                  ", pathway = " + text_of(first_pathway) + ", chemical = " +
                  text_of(chemicals.front()) + ", Volume Element = " + text_of(ranges_.first_ve) +
                  ". " + e.what());
    }
  }
  std::vector<int> groups;
  int too_old_age = 0;
  // On success, groups gives the age group of each year 0 to ed - 1 of the window. On failure,
  // too_old_age is the age the window reaches.
  if (!age_groups_of_window(cohort, ed, groups, too_old_age)) {
    return fail("Age too large: " + text_of(too_old_age) + ". " +
                cohort_looked_up(cohort, settings_.use_default_ed) + ", ED " + text_of(ed) +
                " years: a window from its start age " + text_of(cohort.start_age) +
                " reaches age " + text_of(too_old_age) + ", past the last age of the adult "
                "group, " + text_of(cohort.age_groups[kAgeGroups - 1].last_age) + ".");
  }
  const int divisor = lifetime_divisor(settings_.lifetime, cohort.start_age, ed);

  // Reused for every series; fill() zeroes it each time.
  DoseTable table;
  for (int p = first_pathway; p < kPathwaySlots; ++p) {
    if (!cohort.pathways[p]) continue;
    // A series without rows has no dose in any window and so gives no rows.
    for (const IterationDoses::Series& series : doses_.series_of_pathway(p)) {
      // The bounds test comes before wanted is indexed, so input chemical numbers outside the
      // slots are skipped.
      if (series.chemical < 0 || series.chemical >= kChemicalSlots || !wanted[series.chemical]) {
        continue;
      }
      const CohortChemical& chem = chemicals_[series.chemical];
      try {
        doses_.fill(series, table);
      } catch (const DoseOutOfRange& e) {
        return fail("Error reading ADD values for Monte Carlo = " + text_of(iteration) +
                    ", pathway = " + text_of(p) + ", chemical = " + text_of(series.chemical) +
                    ", Volume Element = " + text_of(series.ve) + ". " + e.what());
      }
      // Cohorts share series, so holes are noted once per series per iteration, not once per
      // cohort.
      if (doses_.first_look(series)) {
        dose_holes_.note(iteration, p, series,
                         doses_.missing_steps(series, ranges_.first_step, ranges_.last_step));
      }
      // Each window sums ed yearly doses. With ed 3, t 199 and last_step 200, steps 199, 200 and
      // 200 are read.
      for (long long t = ranges_.first_step; t <= last_start; ++t) {
        double sum = 0.0;
        float largest = 0.0f;
        for (int year = 0; year < ed; ++year) {
          const float dose = dose_at(table, groups[year], t + year, ranges_.last_step);
          sum += dose;
          if (dose >= largest) largest = dose;
        }
        // Column order iteration, cohort, step, VE, pathway, chemical matches the unique indexes
        // built by create_result_indexes().
        const std::string key = text_of(iteration) + "," + text_of(n) + "," + text_of(t) + "," +
                                text_of(series.ve) + "," + text_of(p) + "," +
                                text_of(series.chemical) + ",";
        // Windows whose sum or largest dose is 0 write no row, so absent rows mean no dose rather
        // than a risk of 0.
        if (chem.ChemCSF > 0 && sum > 0) {
          const auto risk = static_cast<float>(window_cancer_risk(sum, divisor, chem.ChemCSF));
          results_->add(ResultTable::CancerRisk, "(" + key + sql_real(risk) + ")");
        }
        if (chem.ChemRFD > 0 && largest > 0) {
          const float quotient = largest / chem.ChemRFD;
          results_->add(ResultTable::NoncancerRisk, "(" + key + sql_real(quotient) + ")");
        }
      }
      if (results_->should_flush()) {
        if (int status = flush_results(); status != 0) return status;
      }
    }
  }
  return 0;
}

// ---- failures and result rows ----

int CohortRisk::fail(const std::string& message) {
  // The rows computed before the failure would have been written before it: write them first, and
  // when one of them is refused that is the failure to report.
  if (flush_results() != 0) return 1;
  std::cerr << message << std::endl;
  return 1;
}

// A refused row is reported by the table it was meant for. Any other wrapper failure gets one
// general message. Both return 1.
int CohortRisk::flush_results() {
  try {
    results_->flush();
  } catch (const ResultRowRefused& e) {
    const char* message = "";
    switch (e.table) {
      case ResultTable::MonteCarlo:
        message = "Error storing realization tags into ingestion results database. ";
        break;
      case ResultTable::Moe:
        message = "Error writing breastmilk MOE to ingestion database. ";
        break;
      case ResultTable::CancerRisk:
        message = "Error writing cancer results to output database. ";
        break;
      case ResultTable::NoncancerRisk:
        message = "Error writing noncancer results to output database. ";
        break;
    }
    std::cerr << message << e.what() << std::endl;
    return 1;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing results to the ingestion results database. " << e.what()
              << std::endl;
    return 1;
  }
  return 0;
}

// ---- after the loop ----

int CohortRisk::create_result_indexes(mysqlpp::Connection& risk) {
  // The closing parenthesis is part of columns, so each statement supplies only the opening one.
  const std::string columns = "MC_iteration, cohort_num, year_num, VE_num, pathway_num, "
                              "chemical_num)";
  try {
    require_connected(risk);
    exec_statement(risk, "create unique index results on cancer_risk (" + columns);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating index on cancer_risk table in cohort output database. "
              << e.what() << std::endl;
    return 1;
  }
  try {
    exec_statement(risk, "create unique index results on noncancer_risk (" + columns);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating index on noncancer_risk table in cohort output database. "
              << e.what() << std::endl;
    return 1;
  }
  // A failure to count MOE rows is reported but returns 0, and so does an empty MOE table: the MOE
  // index is then simply not built.
  long long moe_rows = 0;
  try {
    mysqlpp::StoreQueryResult result = store_statement(risk, "select count(*) from MOE");
    moe_rows = field_number<long long>(result[0][0]);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Unable to count records in MOE file of cohort output database. " << e.what()
              << std::endl;
    return 0;
  }
  if (moe_rows < 1) return 0;
  try {
    exec_statement(risk,
                   "create unique index results on MOE (MC_iteration, cohort_num, year_num, "
                   "VE_num, chemical_num)");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating index on MOE file of cohort output database. " << e.what()
              << std::endl;
    return 1;
  }
  return 0;
}

int CohortRisk::purge_chemicals(mysqlpp::Connection& risk) {
  try {
    require_connected(risk);
    // Only cancer and noncancer results count. A chemical that has only MOE rows lands in the
    // delete list below.
    exec_statement(risk,
                   "create table temp (primary key(chemical_num)) (select distinct "
                   "r.chemical_num from cancer_risk r) union (select distinct n.chemical_num "
                   "from noncancer_risk n)");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating table of chemical numbers with results. " << e.what()
              << std::endl;
    return 1;
  }
  std::vector<long long> without_results;
  try {
    mysqlpp::StoreQueryResult result = store_statement(
        risk,
        "select c.chemical_num from chemicals c left join temp t on c.chemical_num = "
        "t.chemical_num where t.chemical_num is null");
    for (const mysqlpp::Row& row : result) {
      without_results.push_back(field_number<long long>(row[0]));
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error getting list of chemicals without results. " << e.what() << std::endl;
    return 1;
  }
  int status = 0;
  // Each chemical is deleted in its own statement. A failed delete is reported, the rest are still
  // tried, and the status becomes 1.
  for (long long number : without_results) {
    try {
      exec_statement(risk,
                     "delete from chemicals where chemicals.chemical_num = " + text_of(number));
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error deleting chemical number " << number << "; " << e.what() << std::endl;
      status = 1;
    }
  }
  return status;
}

}  // namespace quav
