// What a run reads, by its options.
#include "input_reads.h"

#include "control_file.h"
#include "metrics_generator.h"

namespace quav {

namespace {

using namespace metrics_inputs;

// The population tables read by home sector, whose sectors are compared with the risk results':
// TotPop for the counts of a lifetime and the incidence, AgePop (with the age bins of Ages) for
// those of a residency period.
bool reads_total_population(const MetricsGenerator& run) {
  // TotPop is read for calc_sci on its own, or when a counting metric (calc_rbf or calc_prd for
  // cancer, calc_hbf or calc_phd for hazard) meets its lifetime form (calc_lcr, or calc_pahq or
  // calc_hq_l); calc_rbf with only calc_lcr_lt reads no TotPop.
  const bool cancer_counts = run.calc_rbf || run.calc_prd;
  const bool hazard_counts = run.calc_hbf || run.calc_phd;
  return run.calc_sci || (cancer_counts && run.calc_lcr) ||
         (hazard_counts && (run.calc_pahq || run.calc_hq_l));
}

// AgePop is read only when a counting metric meets a less-than-lifetime form (calc_lcr_lt or
// calc_hq_lt), so counts_people can be true through this alone.
bool reads_age_population(const MetricsGenerator& run) {
  return ((run.calc_rbf || run.calc_prd) && run.calc_lcr_lt) ||
         ((run.calc_hbf || run.calc_phd) && run.calc_hq_lt);
}

// Every run reads the six control and selection tables; a Pondrel run adds its own risk and
// geography tables and returns, so none of the Ombrel reads below are added.
std::vector<TableRead> results_reads(const MetricsGenerator& run) {
  std::vector<TableRead> reads = {kControl, kTimes, kSelectedChemicals, kChemicals,
                                  kSelectedSourceTypes, kSourceTypes};
  // "all" sums the races without a look at Races.
  if (!key_is(run.race_choice, "all")) reads.push_back(kRaces);
  if (run.model_pondrel) {
    for (const TableRead* read : {&kPondrelCancerRisk, &kPondrelNoncancerRisk, &kSelectedStates,
                                  &kStates, &kCounties, &kDemographicGroups}) {
      reads.push_back(*read);
    }
    return reads;
  }
  // risks is a copy of each Ombrel risk read, so appending the sector column changes only this
  // run's read, not the shared kOmbrelCancerRisk or kOmbrelNoncancerRisk.
  for (TableRead risks : {kOmbrelCancerRisk, kOmbrelNoncancerRisk}) {
    // The risk tables' sector column is needed only when people are counted, for matching against
    // the population tables' home sectors.
    if (counts_people(run)) risks.columns.push_back(kRiskSectorColumn);
    reads.push_back(std::move(risks));
  }
  for (const TableRead* read : {&kSelectedFacilities, &kFacilities, &kSelectedStudyAreas,
                                &kStudyAreas, &kSectors}) {
    reads.push_back(*read);
  }
  return reads;
}

std::vector<TableRead> chemical_properties_reads(const MetricsGenerator& run) {
  std::vector<TableRead> reads = {kBenchmarks, kEffects};
  if (run.aggregate_woe) reads.push_back(kWoeCodes);
  if (run.aggregate_organ) reads.push_back(kOrganCodes);
  return reads;
}

std::vector<TableRead> population_reads(const MetricsGenerator& run) {
  // Empty for Pondrel runs, which input_reads never asks anyway since it returns before its
  // population entry.
  if (run.model_pondrel) return {};
  std::vector<TableRead> reads;
  if (reads_total_population(run)) reads.push_back(kTotalPopulation);
  if (reads_age_population(run)) {
    // Ages goes with AgePop, whose counts are taken by the age bins it holds.
    reads.push_back(kAges);
    reads.push_back(kAgePopulation);
  }
  return reads;
}

}  // namespace

// The results and chemical properties entries are present for every run, Pondrel or Ombrel.
std::vector<DatabaseReads> input_reads(const MetricsGenerator& run) {
  std::vector<DatabaseReads> all = {
      {&kResults, results_reads(run)},
      {&kChemicalProperties, chemical_properties_reads(run)},
  };
  // The cancer residency database is added for both models, before the Pondrel return; the hazard
  // one only for Ombrel runs, after the population database.
  if (run.calc_lcr_lt) all.push_back({&kCancerResidency, {kResidencyPeriods}});
  if (run.model_pondrel) {
    all.push_back({&kPondrelExposure, {kPersons, kPersonGroups, kSectorNames}});
    return all;
  }
  all.push_back({&kOmbrelExposure, {kPerResults}});
  // An Ombrel run that counts no people gets no population entry, so no listed database is without
  // reads.
  if (std::vector<TableRead> reads = population_reads(run); !reads.empty()) {
    all.push_back({&kPopulation, std::move(reads)});
  }
  if (run.calc_hq_lt) all.push_back({&kHazardResidency, {kResidencyPeriods}});
  return all;
}

bool counts_people(const MetricsGenerator& run) {
  return reads_total_population(run) || reads_age_population(run);
}

// input_reads builds a fresh list on each call, so the matching entry's reads can be moved out;
// databases are matched by address, so `database` has to be the metrics_inputs object itself, not
// a copy.
std::vector<TableRead> reads_in(const MetricsGenerator& run, const InputDatabase& database) {
  for (DatabaseReads& of : input_reads(run)) {
    if (of.database == &database) return std::move(of.reads);
  }
  return {};
}

}  // namespace quav
