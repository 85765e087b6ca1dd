// The records of the ingestion run: run options, cohorts with their age groups, and chemicals.
#pragma once

#include <array>
#include <string>

namespace mysqlpp { class Connection; }

namespace quav {

// Sizes of the run's tables, by the numbers the input uses as indexes.
constexpr int kCohortSlots = 53;      // cohort numbers 0 to 52
constexpr int kChemicalSlots = 201;   // chemical numbers 0 to 200
constexpr int kPathwaySlots = 36;     // pathway numbers 0 to 35
constexpr int kAgeGroups = 5;         // age groups 0 (infant) to 4 (20 and over)
constexpr int kTimeStepSlots = 201;   // time steps 0 to 200

// The age group that an age code of the input (cohort.cohort_age, ADDresults.age_group) stands for:
// 0 infant, 1 ages 20 and over, 2 ages 12-19, 3 ages 6-11, 4 ages 1-5. Returns -1 for a code
// outside 0 to 4.
int age_group_of_code(long long code);

struct CohortSettings {
  int lifetime = 70;  // years
  bool use_default_ed = false;
  bool single_timestep = false;
  bool random_ed = false;

  // Reads "single timestep" and "default" from the `control` table of the risk ingestion
  // database. Returns 0 / 1.
  int read(mysqlpp::Connection& risk);
};

struct CohortAgeGroup {
  int entry_age = 0;
  int last_age = 0;
  bool active = false;
};

struct CohortRecord {
  std::string cohort_desc;
  int start_age = 0;
  int first_group = 0;
  bool in_use = false;
  std::string cohort_type;
  int exposure_duration = 0;
  int cohort_num = 0;
  std::string ED_type;
  std::array<CohortAgeGroup, kAgeGroups> age_groups{};
  std::array<bool, kPathwaySlots> pathways{};

  // A slot in use; ED_type must already be set (an "lf" cohort entering at ages 1-5 starts at 1).
  void init(int number, long long age_code, const std::string& type, const std::string& desc);
  void make_placeholder(int number);
  bool lifelong() const;  // ED_type "lf", in any letter case
  // Writes the `cohort` row and the `cohortpath` rows. Returns 0 / 1.
  int write(mysqlpp::Connection& risk) const;
};

struct CohortChemical {
  bool breast_milk = false;
  bool in_use = false;
  float ChemBM = 0;
  float ChemCSF = 0;
  float ChemRFD = 0;
  std::string ChemName;
  std::string CAS;

  // Fills the entry from `HHBenchmark`, which the chemical properties database holds as `table`.
  // Returns 0 (also when the chemical has no benchmark) / 1.
  int read_benchmark(mysqlpp::Connection& props, const std::string& table, const std::string& cas);
  // Writes ChemName into the chemical's `chemicals` row. Returns 0 / 1.
  int write_name(mysqlpp::Connection& risk, int number) const;
};

}  // namespace quav
