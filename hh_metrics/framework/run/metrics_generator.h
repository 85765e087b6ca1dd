// The run object of hh_metrics: every option of the run, the dimensions the metric calculators
// loop over, the bin sets, the residency periods and the texts of the `metrics` row being written.
// Its set-up reads them from the control tables; its dispatch runs the cancer and noncancer
// drivers, which (with their calculators) are further operations of this class, declared by their
// own folders.
#pragma once

#include <mysql++/mysql++.h>

#include <string>
#include <vector>

#include "age_bins.h"
#include "db_connect.h"
#include "input_tables.h"
#include "risk_bins.h"
#include "run_claims.h"
#include "value_records.h"

namespace quav {

class ControlValues;
class MetricTable;

// The messages of a run that has no risk results or chemical properties database to read.
inline constexpr char kNoResultsDatabase[] =
    "No risk inhalation results database is open: the control file needs a \"micro database\" "
    "line after \"inhalation=true\".";
inline constexpr char kNoChemicalProperties[] =
    "No chemical properties database is open: the control file needs a \"chemical properties "
    "database\" line.";
// Why a run whose options switch no chemical aggregation on produces no metric.
inline constexpr char kNoChemicalAggregation[] =
    "no chemical aggregation is switched on (\"chemical aggregation_none\", \"chemical "
    "aggregation_organ\", \"chemical aggregation_woe\" and \"chemical aggregation_all\" are all "
    "false).";

class MetricsGenerator {
 public:
  explicit MetricsGenerator(const DbCredentials& credentials);
  virtual ~MetricsGenerator() = default;
  MetricsGenerator(const MetricsGenerator&) = delete;
  MetricsGenerator& operator=(const MetricsGenerator&) = delete;

  // ---- the run --------------------------------------------------------------------------------
  // Set-up, then (after its success) the dispatch; the status of the last step run.
  int run(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
          mysqlpp::Connection& chem_props);
  int setup(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
            mysqlpp::Connection& chem_props);
  int calculate(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                mysqlpp::Connection& chem_props);

  // The user and password of the run, for the steps that open a connection of their own.
  const DbCredentials& credentials() const { return credentials_; }
  // The residency percentile database of the less-than-lifetime cancer metrics, as read_options
  // read it ("ed database" of the run's own control file); empty when they are not asked for.
  const std::string& cancer_ed_database() const { return cancer_ed_database_; }

  // ---- set-up steps ---------------------------------------------------------------------------
  // Reads every run option that set-up reads from the risk metrics database's `control` table
  // from `control`, checks each value as set-up does, and sets the option members (not the
  // reference rows, residency periods, races or the years of "analysis year=each", which set-up
  // finds in the databases). Once read, they are not read again: set-up reads them from the
  // `control` table unless they were read before. Returns 0, or 1 after set-up's message.
  int read_options(ControlValues& control);
  // Reads on `results` (attached to the risk results database, its tables in
  // input_tables.results) what set-up and the metrics of the options read_options read will read
  // there and in the databases it names, as they will read it: the selection tables, the races,
  // the residency periods, the analysis years, the microenvironmental database and the Ombrel
  // population database. Made before the risk metrics database is replaced; the years of
  // "analysis year=each" it reads become year_list, which set-up then takes as read. Returns the
  // first reason the run cannot go on (set-up's message where set-up has one), or an empty text;
  // `notes` receives the warnings after which the run goes on.
  std::string inputs_refused(mysqlpp::Connection& results, std::vector<std::string>& notes);
  // `residency` is open on the residency percentile database. Returns 0 / 1 after its message.
  int residency_periods_cancer(mysqlpp::Connection& residency, const std::string& percentile,
                               bool start_at_minimum);
  int residency_periods_hazard(mysqlpp::Connection& residency, const std::string& percentile,
                               bool start_at_minimum);
  // Reference rows of the risk metrics database. Return 0 / 1 after their message.
  int write_gender(mysqlpp::Query& query, const std::string& rtype, const std::string& gender);
  int write_race(mysqlpp::Query& query, const std::string& rtype, int race_id,
                 const std::string& race_desc, const std::string& short_desc);
  int write_years(mysqlpp::Query& query);

  // ---- services of the calculators ------------------------------------------------------------
  // The highest average over `window` years among the windows that start at start_age to
  // start_age + span - window, on age_bins_nc; -999 when the span is shorter than the window.
  float max_window_average(int start_age, int span, int window);

  // Population lookups. A gender selector " " means all genders, a race selector 0 all races; -1
  // means the population is not available (no row). A read of `Ages`, `AgePop`, `TotPop` or
  // `pondrel_people` that the server refuses raises PopulationReadFailure: counting such a sector
  // as unknown would lose its people without a word. Each resets the query objects it is given.
  int agebin_population(int lowest_age, int highest_age, std::string gender, int race, int hsect,
                        mysqlpp::Query& agepop, mysqlpp::Query& ages);
  int sector_population(std::string gender, int race, int hsect, mysqlpp::Query& population);
  int stored_population(std::string suffix, std::string gender, int race, int sector,
                        mysqlpp::Query& metrics);
  int stored_agebin_population(std::string suffix, int agebin, std::string gender, int race,
                               int sector, mysqlpp::Query& metrics);
  int pondrel_population(int hsect, std::string gender, int race, mysqlpp::Query& metrics);
  int write_population(std::string suffix, std::string gender, int race, int sector, int population,
                       mysqlpp::Query& metrics);
  int write_agebin_population(std::string suffix, int agebin, std::string gender, int race,
                              int sector, int population, mysqlpp::Query& metrics);

  // The sum of the chemical values above 0, in single precision and list order.
  float sum_chemical_values() const;
  // Marks every chemical value as missing.
  void reset_chemical_values();

  // ---- metric drivers and calculators -----------------------------------------------------------
#include "cancer_operations.inc"
#include "noncancer_operations.inc"

  // ---- members: filled by set-up, read by the calculators ---------------------------------------
  InputTableNames input_tables;
  // What the run claims before the risk metrics database is replaced, given back by the dispatch
  // (per_results) or when the run's session ends.
  RunClaims claims;
  std::vector<SourceGroup> source_groups;
  std::vector<int> source_type_ids;
  std::vector<int> facility_ids;
  std::vector<int> study_area_ids;
  std::vector<PersonValue> chemical_groups_c;   // number = chemical_num, age = woe id
  std::vector<PersonValue> chemical_groups_nc;  // number = chemical_num, age = organ_num
  std::vector<DemoGroup> demo_groups_c;
  std::vector<DemoGroup> demo_groups_nc;
  AgeBinSet age_bins_c;
  AgeBinSet age_bins_nc;
  RiskBinSet risk_bins_c;
  RiskBinSet risk_bins_nc;
  std::vector<ChemicalRecord> chemical_list;
  std::vector<OrganGroup> organ_groups;
  std::vector<WoeGroup> woe_groups;
  std::vector<std::string> genders_c;  // " " (summed), "M", "F"
  bool sum_genders_c = false;
  std::vector<std::string> genders_nc;
  bool sum_genders_nc = false;
  std::vector<int> races_c;  // 0 = summed
  bool sum_races_c = false;
  std::vector<int> races_nc;
  bool sum_races_nc = false;
  std::string micro_model;
  std::vector<int> year_list;
  std::vector<ResidencyPeriod> res_periods_c;
  std::vector<ResidencyPeriod> res_periods_nc;
  std::string percentile_c;   // "mean", "50", "90", "95", "99" or "max"
  std::string percentile_l;   // the statistic of the hq_l and hq_lt families
  std::string percentile_nc;  // the statistic of pahq
  bool aggregate_none = false;
  bool aggregate_organ = false;
  bool aggregate_woe = false;
  bool aggregate_all = false;
  bool urban_rural_sum = false;
  std::string gender_choice;
  std::string gender_choice_nc;
  std::string race_choice;
  std::string race_choice_nc;
  bool model_ombrel = false;
  bool model_pondrel = false;
  bool calc_cancer = false;
  bool calc_noncancer = false;
  bool calc_lcr = false;
  bool calc_lcr_lt = false;
  bool start_min_c = false;
  bool start_median_c = false;
  bool start_min_nc = false;
  bool start_median_nc = false;
  bool calc_pahq = false;
  bool calc_hq_l = false;
  bool calc_hq_lt = false;
  bool calc_rbf = false;
  bool calc_hbf = false;
  bool calc_prd = false;
  bool calc_phd = false;
  bool calc_sci = false;
  int stat_incidence_nyrs = 1;
  // Texts of the `metrics` row being written; its description is metric_description, "; ",
  // race_description, "; ", gender_description, "; ", chemical_description.
  std::string metric_genders;
  std::string metric_races;
  std::string metric_chemicals;
  std::string metric_description;
  std::string race_description;
  std::string gender_description;
  std::string chemical_description;
  std::string percentile_label_c;
  std::string percentile_label_nc;
  std::string agebin_label_c;
  std::string agebin_label_nc;
  std::string statistic_label_l;
  std::string exposure_years_label;
  std::string metric_units;
  std::string res_percentile_label_c;
  std::string res_percentile_label_nc;
  std::string statistic_label_nc;
  bool multi_aggregate_only = false;

 private:
  // The three phases of set-up, in the order they run.
  int setup_options(mysqlpp::Connection& results, mysqlpp::Connection& metrics);
  int setup_chemicals(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                      mysqlpp::Connection& chem_props);
  int setup_geography(mysqlpp::Connection& results, mysqlpp::Connection& metrics);
  int setup_source_types(mysqlpp::Connection& results, mysqlpp::Connection& metrics);
  int setup_races(mysqlpp::Connection& results, mysqlpp::Query& writes);
  int setup_ombrel_geography(mysqlpp::Connection& results, mysqlpp::Connection& metrics);
  int setup_pondrel_geography(mysqlpp::Connection& results, mysqlpp::Connection& metrics);
  int setup_demographic_groups(mysqlpp::Connection& results);
  // The residency periods of the less-than-lifetime cancer (or hazard) metrics, from the residency
  // percentile database of their "ed database". 0 / 1 after its message.
  int setup_residency_periods(mysqlpp::Connection& results, bool hazard);
  // The checks of inputs_refused, each returning its refusal or an empty text: the residency
  // periods of one kind as set-up will look them up in the database `name`, and of both kinds;
  // the analysis years; the microenvironmental database (and the genders of per_results no
  // metric of a gender holds, into `notes`); the Ombrel population database.
  std::string residency_refused(const std::string& name, const InputDatabase& input,
                                const AgeBinSet& bins, bool start_at_minimum,
                                const char* kind) const;
  std::string residencies_refused(mysqlpp::Connection& results) const;
  std::string years_refused(mysqlpp::Connection& results, std::vector<std::string>& notes);
  std::string exposure_refused(mysqlpp::Connection& results,
                               std::vector<std::string>& notes) const;
  std::string population_refused(mysqlpp::Connection& results, std::vector<std::string>& notes);
  // Connects `residency` to the residency percentile database `name` and looks the tables of
  // `input` up there (input_tables.residency). 0 / 1 after its message.
  int open_residency_database(mysqlpp::Connection& residency, const std::string& name,
                              const InputDatabase& input);
  // The periods of one percentile for the five bins of `bins` (the `kind` age bins of a message),
  // appended to `periods` except those below 0 years, and the percentile added to `label`; a
  // message names each period shorter than one year (with `periods_of_no_years`: below 0 years).
  int residency_periods(mysqlpp::Connection& residency, const std::string& percentile,
                        bool start_at_minimum, const AgeBinSet& bins, const char* kind,
                        bool periods_of_no_years, std::vector<ResidencyPeriod>& periods,
                        std::string& label);

  DbCredentials credentials_;
  // What read_options found that only set-up uses.
  bool options_read_ = false;
  std::vector<std::string> residency_percentiles_;  // selected: "mean", "50", "75", ..., in order
  std::string cancer_ed_database_;                  // "ed database" of the metrics' control
  std::string analysis_year_;                       // "analysis year" as written
};

}  // namespace quav
