// The keys that hh_metrics reads, each named once, so that the user's key tables in README.md can
// be checked against them: those of its own control file (read as their lines are read, or back
// from the risk metrics database's `control` table) and those it reads from the `control` table of
// the risk inhalation results database, where hh_risk copied its own control file.
#pragma once

#include <string>
#include <vector>

namespace quav::metrics_keys {

// ---- hh_metrics' own control file ----

// Acted on as their lines are read.
inline constexpr char kInhalation[] = "inhalation";
inline constexpr char kMicroDatabase[] = "micro database";  // the risk inhalation results database
inline constexpr char kRiskMetricsDatabase[] = "risk metrics database";
inline constexpr char kChemicalProperties[] = "chemical properties database";
// Copied into `control` with "/" for every "\" when written exactly so.
inline constexpr char kSimDescFile[] = "sim desc file";

// Read back from the risk metrics database's `control` table.
inline constexpr char kMicroModel[] = "micro model";
inline constexpr char kUrbanRuralSum[] = "urban_rural_sum";
inline constexpr char kMaxAgePrefix[] = "max age ";  // followed by the bin number
inline constexpr int kMaxAgeKeys = 5;
inline constexpr char kCancerBinPrefix[] = "cancer bin ";
inline constexpr char kNoncancerBinPrefix[] = "noncancer bin ";
inline constexpr int kRiskBinKeys = 7;
inline constexpr char kIndividualPercentile[] = "individual percentile";
inline constexpr char kResidencyMean[] = "individual res_percentile_mean";
inline constexpr char kResidencyMedian[] = "individual res_percentile_median";
inline constexpr char kResidency75[] = "individual res_percentile_75";
inline constexpr char kResidency90[] = "individual res_percentile_90";
inline constexpr char kResidency95[] = "individual res_percentile_95";
inline constexpr char kResidency99[] = "individual res_percentile_99";
inline constexpr char kStartingAge[] = "individual starting age for agegroups";
inline constexpr char kEdDatabase[] = "ed database";
inline constexpr char kAggregateNone[] = "chemical aggregation_none";
inline constexpr char kAggregateOrgan[] = "chemical aggregation_organ";
inline constexpr char kAggregateWoe[] = "chemical aggregation_woe";
inline constexpr char kAggregateAll[] = "chemical aggregation_all";
inline constexpr char kGender[] = "gender";
inline constexpr char kRace[] = "race";
inline constexpr char kLifetime[] = "individual res_percentile_lifetime";
inline constexpr char kRbf[] = "rbf";
inline constexpr char kPrd[] = "prd";
inline constexpr char kSci[] = "sci";
inline constexpr char kIncidenceYears[] = "stat_incidence_nyrs";
inline constexpr char kHbf[] = "hbf";
inline constexpr char kPhd[] = "phd";
inline constexpr char kAnalysisYear[] = "analysis year";
inline constexpr char kMultiAggregateOnly[] = "multi aggregate only";

// ---- the risk inhalation results database's `control` table ----

inline constexpr char kResultsMicroDatabase[] = "micro database";  // the microenvironmental one
inline constexpr char kPopulationDatabase[] = "ombrel pop database";
inline constexpr char kResultsEdDatabase[] = "ed database";

// Every key of hh_metrics' own control file.
inline std::vector<std::string> own_file_keys() {
  std::vector<std::string> keys = {kInhalation,         kMicroDatabase,       kRiskMetricsDatabase,
                                   kChemicalProperties, kSimDescFile,         kMicroModel,
                                   kUrbanRuralSum,      kIndividualPercentile};
  for (int n = 1; n <= kMaxAgeKeys; ++n) keys.push_back(kMaxAgePrefix + std::to_string(n));
  for (int n = 1; n <= kRiskBinKeys; ++n) {
    keys.push_back(kCancerBinPrefix + std::to_string(n));
    keys.push_back(kNoncancerBinPrefix + std::to_string(n));
  }
  for (const char* key :
       {kResidencyMean, kResidencyMedian, kResidency75, kResidency90, kResidency95, kResidency99,
        kStartingAge, kEdDatabase, kAggregateNone, kAggregateOrgan, kAggregateWoe, kAggregateAll,
        kGender, kRace, kLifetime, kRbf, kPrd, kSci, kIncidenceYears, kHbf, kPhd, kAnalysisYear,
        kMultiAggregateOnly}) {
    keys.push_back(key);
  }
  return keys;
}

// Every key read from the risk inhalation results database's `control` table.
inline std::vector<std::string> results_control_keys() {
  return {kResultsMicroDatabase, kPopulationDatabase, kResultsEdDatabase};
}

}  // namespace quav::metrics_keys
