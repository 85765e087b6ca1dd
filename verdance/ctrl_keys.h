// The keys that Verdance reads from its control file, each named once, so that the user's key
// table in README.md can be checked against them.
#pragma once

#include <string>
#include <vector>

namespace verdance::keys {

inline constexpr char kOutputDatabase[] = "Ecological Risk Output Database";
inline constexpr char kScreening[] = "Screening Analysis";
inline constexpr char kProbabilistic[] = "Probabilistic Analysis";
inline constexpr char kRealizations[] = "Number of Realizations";
inline constexpr char kSeed[] = "Randomization Seed";

// Every key above.
inline std::vector<std::string> all() {
  return {kOutputDatabase, kScreening, kProbabilistic, kRealizations, kSeed};
}

}  // namespace verdance::keys
