// The noncancer driver of the Ombrel model: the annual hazard quotient or index of every modelled
// person (`ahq`, `ahq_risk`, `geo_xref_nc`), its 'NC' home sectors and row 2 of `metrics`, then
// the Ombrel noncancer chain. The sums over the aggregate source groups go straight into
// `ahq_risk` (the rows a staging table would pass on); `tmp_ahq_risk`, the staging table of that
// step, is still made and stays empty: the chain drops it at its successful end, so it remains
// only where the chain stopped short.
#include <iostream>
#include <optional>

#include "hazard_tables.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "ombrel_hazard_rows.h"
#include "reported_statement.h"

namespace quav {

int MetricsGenerator::ahq_ombrel(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                                 mysqlpp::Connection& micro) {
  std::string description;
  if (start_annual_hazard(metrics, description,
                          {noncancer::kCreateOmbrelAhq, noncancer::kCreateOmbrelAhqRisk,
                           noncancer::kCreateTmpAhqRisk}) != 0) {
    return 1;
  }
  // Opened by the chain; closed when the driver returns, whatever the outcome.
  mysqlpp::Connection population(true);

  // Its work tables hold as many rows as the hazard values: dropped before the chain runs.
  std::optional<noncancer::OmbrelHazardRows> rows;
  rows.emplace(*this, metrics);
  if (rows->write_person_values(results, micro) != 0) return 1;

  if (const auto stop = noncancer::stop_without_hazard(metrics)) return *stop;

  if (run_reported(metrics,
                   "insert into sectors (RType, hsect, sectorName) select distinct "
                   "'NC', ahq.hsect, '' from ahq",
                   "Error copying home sectors from ahq to sectors table; ") != 0) {
    return 1;
  }
  const auto sectors =
      noncancer::count_of(metrics, "select count(*) from sectors where RType = 'NC'",
                          "Error reading number of sectors; ");
  if (!sectors) return 1;
  if (*sectors < 1) {
    std::cerr << "No sectors found for ahq table. " << std::endl;
    return 1;
  }

  if (rows->write_aggregates() != 0) return 1;
  rows.reset();
  if (run_reported(
          metrics,
          "create table geo_xref_nc(primary key(StudyAreaID, FacilityID, SourceTypeID, hsect)) "
          "select distinct ahq_risk.StudyAreaID, ahq_risk.FacilityID, ahq_risk.SourceTypeID, "
          "ahq.hsect from ahq, ahq_risk where ahq.person_num = ahq_risk.person_num",
          "Error creating table geo_xref_nc; ") != 0) {
    return 1;
  }

  // A failed metrics row is reported and the chain still runs.
  write_metrics_row(
      metrics,
      {2, "ahq", metric_genders, metric_races, metric_chemicals, metric_units, description},
      "Failure writing metadata for risk metric #2 to output database. ");
  return ombrel_noncancer_chain(results, metrics, population);
}

}  // namespace quav
