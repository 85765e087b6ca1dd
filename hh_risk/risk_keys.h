// The keys that hh_risk reads from its control file, each named once, so that the user's key table
// in README.md can be checked against them.
#pragma once

#include <string>
#include <vector>

namespace quav::risk_keys {

// Acted on by the driver as their lines are read.
inline constexpr char kOverwriteOutput[] = "overwrite output database";
inline constexpr char kIngestion[] = "ingestion";
inline constexpr char kInhalation[] = "inhalation";
inline constexpr char kCohortDatabase[] = "cohort database";
inline constexpr char kCohortRiskDatabase[] = "risk database cohort";
inline constexpr char kMicroDatabase[] = "micro database";
inline constexpr char kMicroRiskDatabase[] = "risk database micro";
inline constexpr char kChemicalProperties[] = "chemical properties database";

// Read back by the inhalation run from the `control` table of its results database.
inline constexpr char kMicroModel[] = "micro model";

// Read back by the ingestion run from the `control` table of its results database.
inline constexpr char kSingleTimestep[] = "single timestep";
inline constexpr char kDefaultExposure[] = "default";
inline constexpr char kEdDatabase[] = "ED database";

// Every key above.
inline std::vector<std::string> all() {
  return {kOverwriteOutput,    kIngestion,     kInhalation,        kCohortDatabase,
          kCohortRiskDatabase, kMicroDatabase, kMicroRiskDatabase, kChemicalProperties,
          kMicroModel,         kSingleTimestep, kDefaultExposure,  kEdDatabase};
}

}  // namespace quav::risk_keys
