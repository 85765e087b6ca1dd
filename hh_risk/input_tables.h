// What hh_risk reads: each input table with the columns a run reads there, named as README.md names
// them, by the run and, for the inhalation run, its exposure model; the input databases that hold
// them, each with the key that names it. The readers compose their statements from these reads and
// the check before the results databases are replaced (input_reads.h) probes each of them as the
// run's user, so that a read the check has not made cannot fail a run after the drop. Each database
// is searched for its tables whatever letter case it gives their names
// (db_common/table_names.h), and refused when it holds one of them under two spellings.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "risk_keys.h"
#include "table_names.h"
#include "table_reads.h"

namespace quav {

namespace input_tables {

// ---- the input inhalation database ("micro database"), both models ----

// Read as the database is opened: the unit of the exposures.
inline const TableRead kOutputUnits = {"OutputUnits", {"Units", "Output"}};
inline const TableRead kChemicals = {"chemicals", {"chemical_num", "CAS"}};
inline const TableRead kRaces = {"races", {"RaceID", "RaceDesc", "ShortDesc"}};

// ---- Ombrel: the join that makes per_results, then the reference tables ----

inline const TableRead kOmbrelPersons = {"persons",
                                         {"personID", "RunID", "hsect", "age", "gender", "race"}};
inline const TableRead kResults = {"results",
                                   {"personID", "StudyAreaID", "FacilityID", "SourceTypeID",
                                    "chemical_num", "risk_timestep", "AvgExp"}};
// The home sectors: the join's sector_num and hsectID, the copy's hsectID and sectorname.
inline const TableRead kSectors = {"sectors", {"hsectID", "sectorname", "sector_num"}};
inline const TableRead kOmbrelSourceTypes = {"SourceTypes", {"SourceTypeID", "SourceTypeName"}};
inline const TableRead kFacilities = {"Facilities",
                                      {"FacilityID", "FacilityName", "LocationDescription",
                                       "Latitude", "Longitude", "StudyAreaID"}};
inline const TableRead kStudyAreas = {"StudyAreas",
                                      {"StudyAreaID", "StudyAreaName", "LocationDescription"}};

// ---- Pondrel ----

inline const TableRead kHsectTable = {"hsectTable", {"hsect", "hsectString"}};
inline const TableRead kPondrelSourceTypes = {"SourceTypes", {"SourceTypeID", "SourceType_name"}};
inline const TableRead kCounties = {"counties",
                                    {"county_id", "county_name", "state_id", "urban_rural_id"}};
inline const TableRead kStates = {"states", {"state_id", "state_name"}};
inline const TableRead kDemoGroups = {"demo_grp", {"demo_grp", "gender", "RaceID", "agebin"}};
// The exposure records, in the order the calculation takes their fields.
inline const TableRead kPondrelPersons = {
    "persons",
    {"recnum", "RunID", "person", "chemical_num", "hsect", "state_id", "county_id",
     "urban_rural_id", "SourceTypeID", "risk_timestep", "AvgExp", "demo_grp"}};

// ---- the chemical properties database ----

// Each run's health benchmarks of a chemical, looked up by its CAS number (last).
inline const TableRead kInhalationBenchmarks = {"HHBenchmark",
                                                {"ChemURF", "ChemRFC", "ChemName", "CAS"}};
inline const TableRead kIngestionBenchmarks = {
    "HHBenchmark", {"ChemBM", "ChemBreastMilkExp", "ChemCSF", "ChemName", "ChemRFD", "CAS"}};

// ---- the input ingestion database ("cohort database") ----

inline const TableRead kChemical = {"chemical", {"chemical_num", "CAS"}};
inline const TableRead kPathway = {"pathway", {"pathway_num", "pathway_desc"}};
inline const TableRead kCohort = {"cohort",
                                  {"cohort_num", "cohort_age", "ED_type", "cohort_type",
                                   "cohort_desc"}};
inline const TableRead kCohortPath = {"cohortpath", {"cohort_num", "pathway_num"}};
inline const TableRead kAddResults = {"ADDresults",
                                      {"real_num", "pathway_num", "VE_num", "chemical_num",
                                       "age_group", "time_step", "ADDresults"}};
inline const TableRead kRealization = {"realization",
                                       {"real_num", "HE_ing_real_tag", "cudral_run_num"}};
inline const TableRead kBreastMilk = {"breastmilk",
                                      {"real_num", "cohort_num", "chemical_num", "VE_num",
                                       "time_step", "infantADD"}};

// ---- the residency period database ("ED database", read back from `control`) ----

inline const TableRead kEdData = {"ED_data",
                                  {"ED_cancer_value", "ED_tag", "cohort_type", "ED_type",
                                   "end_age"}};

// The names of the tables of `reads`, each once, in the order of their first read.
inline std::vector<std::string> table_names_of(std::initializer_list<const TableRead*> reads) {
  std::vector<std::string> names;
  for (const TableRead* read : reads) {
    if (std::find(names.begin(), names.end(), read->table) == names.end()) {
      names.push_back(read->table);
    }
  }
  return names;
}

// The input inhalation database of both exposure models.
inline const InputDatabase kInhalation = {
    risk_keys::kMicroDatabase,
    table_names_of({&kOutputUnits, &kChemicals, &kRaces, &kOmbrelPersons, &kResults, &kSectors,
                    &kOmbrelSourceTypes, &kFacilities, &kStudyAreas, &kHsectTable,
                    &kPondrelSourceTypes, &kCounties, &kStates, &kDemoGroups, &kPondrelPersons})};

// The input ingestion database.
inline const InputDatabase kIngestion = {
    risk_keys::kCohortDatabase,
    table_names_of({&kChemical, &kPathway, &kCohort, &kCohortPath, &kRealization, &kAddResults,
                    &kBreastMilk})};

inline const InputDatabase kChemicalProperties = {
    risk_keys::kChemicalProperties,
    table_names_of({&kInhalationBenchmarks, &kIngestionBenchmarks})};

// The residency period database; the ingestion run opens it itself.
inline const InputDatabase kResidencyPeriods = {risk_keys::kEdDatabase, table_names_of({&kEdData})};

}  // namespace input_tables

// The database in which a run reads a table.
enum class InputSource { kInhalation, kIngestion, kChemicalProperties, kResidencyPeriods };

// One read of a run: where, what, and what the run says when the read fails: its message, before
// the server's text, and for a table of which the run needs a row, the whole message it gives
// without one (nullptr: any number of rows). Where the run's own message names a row (a CAS
// number, a cohort, an iteration), the message is that of the database's opening.
struct RunRead {
  InputSource source;
  const TableRead* read;
  const char* error;
  const char* no_row;
};

namespace input_tables {

inline const char* const kChemicalPropertiesError = "Error opening chemical properties database. ";
inline const char* const kIngestionError = "Error opening ingestion database. ";
inline const char* const kResidencyError = "Error connecting to residency period database. ";
inline const char* const kPerResultsError =
    "Error merging persons, results into per_results table in input database. ";

// The ingestion run's reads of its set-up, in the order it makes them. Then it reads the ranges of
// ADDresults and opens its residency period database, before monte_carlo_reads.
inline std::vector<RunRead> ingestion_set_up_reads() {
  return {
      {InputSource::kIngestion, &kChemical,
       "Error selecting chemical list from ingestion database.", nullptr},
      {InputSource::kChemicalProperties, &kIngestionBenchmarks, kChemicalPropertiesError, nullptr},
      {InputSource::kIngestion, &kPathway, "Error reading pathways from input database. ", nullptr},
      {InputSource::kIngestion, &kCohort, kIngestionError, nullptr},
      {InputSource::kIngestion, &kCohortPath, kIngestionError, nullptr},
      {InputSource::kIngestion, &kAddResults,
       "Error reading min/max Monte Carlo iteration numbers from ingestion database. ", nullptr},
  };
}

// The reads of the ingestion run's Monte Carlo loop, in its order.
inline std::vector<RunRead> monte_carlo_reads() {
  return {
      {InputSource::kIngestion, &kRealization,
       "Error reading realization tags from ingestion database. ", nullptr},
      {InputSource::kResidencyPeriods, &kEdData, kResidencyError, nullptr},
      {InputSource::kIngestion, &kBreastMilk, kIngestionError, nullptr},
  };
}

// The read of the input inhalation database as it is opened, which the driver makes itself before
// anything is replaced (results_dbs.h, open_micro_db).
inline std::vector<RunRead> inhalation_opening_reads() {
  return {{InputSource::kInhalation, &kOutputUnits,
           "AvgExp units not found in OutputUnits table. Module failed.", nullptr}};
}

// The inhalation run's reads under the exposure model (`ombrel`, else Pondrel), in the order it
// makes them.
inline std::vector<RunRead> inhalation_reads(bool ombrel) {
  const InputSource in = InputSource::kInhalation;
  std::vector<RunRead> reads = {
      {in, &kChemicals, "Error selecting chemical list from inhalation database.", nullptr},
      {InputSource::kChemicalProperties, &kInhalationBenchmarks, kChemicalPropertiesError,
       nullptr},
      {in, &kRaces, "No races found in input database. Module failed. ", nullptr},
  };
  const char* const source_types = "Error reading source types from input database. ";
  const char* const no_source_types = "No source types found in input database. ";
  if (ombrel) {
    reads.insert(reads.end(), {
        {in, &kOmbrelPersons, kPerResultsError, nullptr},
        {in, &kResults, kPerResultsError, nullptr},
        {in, &kSectors, kPerResultsError, nullptr},
        {in, &kOmbrelSourceTypes, source_types, no_source_types},
        {in, &kFacilities, "Error reading facilities from input database. ",
         "No facilities found in input database. "},
        {in, &kStudyAreas, "Error reading study areas from input database. ",
         "No study areas found in input database. "},
    });
    return reads;
  }
  reads.insert(reads.end(), {
      {in, &kHsectTable, "Error reading sectors from input PONDREL database; ", nullptr},
      {in, &kPondrelSourceTypes, source_types, no_source_types},
      {in, &kCounties, "Error reading counties from input database. ",
       "No counties found in input database. "},
      {in, &kStates, "Error reading states from input database. ",
       "No states found in input database. "},
      {in, &kDemoGroups, "Error reading demographic groups from PONDREL database; ", nullptr},
      {in, &kPondrelPersons, "Error reading number of records from persons; ",
       "Error reading number of records from persons; the table holds no records."},
  });
  return reads;
}

// The reads of `reads` in database `source`, for a test that grants a user exactly those.
inline std::vector<TableRead> reads_in(const std::vector<RunRead>& reads, InputSource source) {
  std::vector<TableRead> in;
  for (const RunRead& r : reads) {
    if (r.source == source) in.push_back(*r.read);
  }
  return in;
}

}  // namespace input_tables

// The input tables of the program-wide connections as their databases spell them, looked up as
// each database is opened; the runs name them so.
struct InputTableNames {
  TableNames inhalation;  // input_tables::kInhalation
  TableNames ingestion;   // input_tables::kIngestion
  TableNames chem_props;  // input_tables::kChemicalProperties
};

}  // namespace quav
