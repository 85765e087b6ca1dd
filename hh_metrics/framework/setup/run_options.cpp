// The run options read one key at a time, each value checked as the set-up takes it: what follows
// from them for the run object (model, bins, statistics, residency percentiles, genders, the race
// asked for, switches, analysis year), without touching a database but the one they are read from.
// The entry reads them from the control file's lines before it replaces the risk metrics database,
// so that a bad value never costs the previous metrics; set-up reads them from the `control` table
// when they were not read before.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>

#include "control_file.h"
#include "control_readers.h"
#include "control_values.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
#include "residency_lookup.h"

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

// The leading whole number of a text: decimal digits after optional blanks and a sign; none when
// there are no digits.
std::optional<int> leading_whole_number(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str()) return std::nullopt;
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// The residency percentiles whose flags are on, in the order of the flags; `any` tells whether
// one is. Returns 0, or 1 after a reader's message.
int read_residency_flags(ControlValues& control, std::vector<std::string>& percentiles, bool& any) {
  percentiles.clear();
  for (const auto& flag : kResidencyFlags) {
    bool on = false;
    if (read_control_bool(control, flag.key, on) != 0) return 1;
    if (on) percentiles.push_back(flag.percentile);
  }
  any = !percentiles.empty();
  return 0;
}

// "individual starting age for agegroups": exactly "min" or "median". Returns 0, or 1 after a
// reader's message or `refusal`.
int read_starting_age(ControlValues& control, const char* refusal, bool& at_minimum,
                      bool& at_median) {
  std::string start;
  if (read_control_chars(control, metrics_keys::kStartingAge, start) != 0) return 1;
  if (start == "min") {
    at_minimum = true;
  } else if (start == "median") {
    at_median = true;
  } else {
    control.messages() << refusal << std::endl;
    return 1;
  }
  return 0;
}

// The exposure model, and for Pondrel the urban and rural sums.
int read_model(ControlValues& control, MetricsGenerator& run) {
  if (read_control_chars(control, metrics_keys::kMicroModel, run.micro_model) != 0) return 1;
  if (key_is(run.micro_model, "ombrel")) {
    run.model_ombrel = true;
  } else if (key_is(run.micro_model, "pondrel")) {
    run.model_pondrel = true;
  } else {
    control.messages() << "Micro model must be either ombrel or pondrel." << std::endl;
    return 1;
  }
  return run.model_pondrel
             ? read_control_bool(control, metrics_keys::kUrbanRuralSum, run.urban_rural_sum)
             : 0;
}

// The cancer age bins and risk bins, and the statistic of the age groups.
int read_cancer_bins(ControlValues& control, MetricsGenerator& run) {
  run.calc_cancer = true;
  if (run.age_bins_c.read_max_ages(control, "") != 0) return 1;
  run.agebin_label_c = max_ages_label("cancer age group bin breakpoints (", run.age_bins_c);
  if (run.risk_bins_c.read_maxima(control, true) != 0) return 1;
  if (read_control_chars(control, metrics_keys::kIndividualPercentile, run.percentile_c) != 0) {
    return 1;
  }
  if (!is_statistic(run.percentile_c)) {
    control.messages() << "Invalid selection for individual percentile, " << run.percentile_c
                       << std::endl;
    return 1;
  }
  run.percentile_l = run.percentile_c;
  run.percentile_label_c = averaging_label(run.percentile_c);
  return 0;
}

int read_aggregation(ControlValues& control, MetricsGenerator& run) {
  const bool failed =
      read_control_bool(control, metrics_keys::kAggregateNone, run.aggregate_none) != 0 ||
      read_control_bool(control, metrics_keys::kAggregateOrgan, run.aggregate_organ) != 0 ||
      read_control_bool(control, metrics_keys::kAggregateWoe, run.aggregate_woe) != 0 ||
      read_control_bool(control, metrics_keys::kAggregateAll, run.aggregate_all) != 0;
  if (failed) return 1;
  // Every metric row is one of a chemical entry, and none would be made.
  if (!run.aggregate_none && !run.aggregate_organ && !run.aggregate_woe && !run.aggregate_all) {
    control.messages() << "No metric can be produced: " << kNoChemicalAggregation << std::endl;
    return 1;
  }
  return 0;
}

// The genders (their reference rows are set-up's), and the race: "all", "each" or a RaceID, which
// set-up finds in the results' `Races`.
int read_demography(ControlValues& control, MetricsGenerator& run) {
  if (read_control_chars(control, metrics_keys::kGender, run.gender_choice) != 0) return 1;
  if (key_is(run.gender_choice, "all")) {
    run.sum_genders_c = run.sum_genders_nc = true;
    run.genders_c.push_back(" ");
    run.genders_nc.push_back(" ");
  }
  for (const char* id : {"M", "F"}) {
    const char* single = id[0] == 'M' ? "m" : "f";
    if (!key_is(run.gender_choice, single) && !key_is(run.gender_choice, "each")) continue;
    run.genders_c.push_back(id);
    run.genders_nc.push_back(id);
  }
  if (run.genders_c.empty()) {
    control.messages() << "Invalid selection for gender, " << run.gender_choice << std::endl;
    return 1;
  }
  run.gender_choice_nc = run.gender_choice;

  if (read_control_chars(control, metrics_keys::kRace, run.race_choice) != 0) return 1;
  run.race_choice_nc = run.race_choice;
  if (!key_is(run.race_choice, "all") && !key_is(run.race_choice, "each") &&
      !parse_whole_number(run.race_choice)) {
    control.messages() << "RaceID not found for " << run.race_choice << " from input database. "
                       << std::endl;
    return 1;
  }
  return 0;
}

// The switches of the cancer metrics, and the exposure years of the incidence.
int read_cancer_switches(ControlValues& control, MetricsGenerator& run) {
  if (read_control_bool(control, metrics_keys::kLifetime, run.calc_lcr) != 0 ||
      read_control_bool(control, metrics_keys::kRbf, run.calc_rbf) != 0 ||
      read_control_bool(control, metrics_keys::kPrd, run.calc_prd) != 0 ||
      read_control_bool(control, metrics_keys::kSci, run.calc_sci) != 0) {
    return 1;
  }
  if (!run.calc_sci) return 0;
  if (read_control_int(control, metrics_keys::kIncidenceYears, run.stat_incidence_nyrs) != 0) {
    return 1;
  }
  if (run.stat_incidence_nyrs < 1) {
    // No exposure years give no cases; fewer would make them negative.
    control.messages() << "Invalid selection for stat_incidence_nyrs, " << run.stat_incidence_nyrs
                       << ": the cancer incidence needs at least 1 exposure year." << std::endl;
    return 1;
  }
  run.exposure_years_label = std::to_string(run.stat_incidence_nyrs) + " exposure year" +
                             (run.stat_incidence_nyrs > 1 ? "s" : "");
  return 0;
}

// The hazard age bins and hazard bins (read from the same age keys), and the percentile hazard
// estimates.
int read_noncancer_bins(ControlValues& control, MetricsGenerator& run) {
  run.calc_noncancer = true;
  if (run.age_bins_nc.read_max_ages(control, "") != 0) return 1;
  run.agebin_label_nc = max_ages_label("hazard age group bin breakpoints (", run.age_bins_nc);
  if (run.risk_bins_nc.read_maxima(control, false) != 0) return 1;
  run.percentile_label_nc = averaging_label(run.percentile_l);
  if (read_control_bool(control, metrics_keys::kLifetime, run.calc_pahq) != 0) return 1;
  if (!run.calc_pahq) return 0;
  if (read_control_chars(control, metrics_keys::kIndividualPercentile, run.percentile_nc) != 0) {
    return 1;
  }
  if (!is_statistic(run.percentile_nc)) {
    control.messages() << "Invalid selection for noncancer percentile, " << run.percentile_nc
                       << std::endl;
    return 1;
  }
  return 0;
}

int read_noncancer_switches(ControlValues& control, MetricsGenerator& run) {
  const bool failed = read_control_bool(control, metrics_keys::kHbf, run.calc_hbf) != 0 ||
                      read_control_bool(control, metrics_keys::kPhd, run.calc_phd) != 0 ||
                      read_control_bool(control, metrics_keys::kLifetime, run.calc_hq_l) != 0;
  return failed ? 1 : 0;
}

}  // namespace

int MetricsGenerator::read_options(ControlValues& control) {
  if (options_read_) return 0;
  if (read_model(control, *this) != 0 || read_cancer_bins(control, *this) != 0) return 1;

  // Ombrel: the residencies of the less-than-lifetime cancer metrics.
  if (model_ombrel && read_residency_flags(control, residency_percentiles_, calc_lcr_lt) != 0) {
    return 1;
  }
  if (calc_lcr_lt) {
    if (read_starting_age(control,
                          "Need to select to start aging at either minimum or median of age "
                          "group. ",
                          start_min_c, start_median_c) != 0 ||
        read_control_chars(control, metrics_keys::kEdDatabase, cancer_ed_database_) != 0) {
      return 1;
    }
    if (cancer_ed_database_.empty()) {
      control.messages() << kNoResidencyDatabase << std::endl;
      return 1;
    }
  }

  if (read_aggregation(control, *this) != 0 || read_demography(control, *this) != 0 ||
      read_cancer_switches(control, *this) != 0 || read_noncancer_bins(control, *this) != 0) {
    return 1;
  }

  // Ombrel: the residencies of the less-than-lifetime hazard metrics (their database is the
  // results').
  if (model_ombrel && read_residency_flags(control, residency_percentiles_, calc_hq_lt) != 0) {
    return 1;
  }
  if (calc_hq_lt &&
      read_starting_age(control,
                        "Need to select either to start aging at minimum or median of age group. ",
                        start_min_nc, start_median_nc) != 0) {
    return 1;
  }
  if (read_noncancer_switches(control, *this) != 0) return 1;

  // Analysis years: "each" is looked up in the risk results by set-up.
  if (read_control_chars(control, metrics_keys::kAnalysisYear, analysis_year_) != 0) return 1;
  if (analysis_year_ != "each") {
    // A text without a year would be read as year 0, of which the risk results hold no row.
    const std::optional<int> year = leading_whole_number(analysis_year_);
    if (!year) {
      control.messages()
          << "Invalid selection for analysis year, " << analysis_year_
          << ": give each, in lower case, for every year of the risk results, or a year."
          << std::endl;
      return 1;
    }
    year_list = {*year};
  }

  // Ombrel: the groups of three ids left out of the metrics after acr and ahq.
  if (model_ombrel &&
      read_control_bool(control, metrics_keys::kMultiAggregateOnly, multi_aggregate_only) != 0) {
    return 1;
  }
  options_read_ = true;
  return 0;
}

}  // namespace quav
