// The noncancer driver of the Ombrel model: the annual hazard quotient or index of every modelled
// person (`ahq`, `ahq_risk`, `geo_xref_nc`), its 'NC' home sectors and row 2 of `metrics`, then
// the Ombrel noncancer chain. The sums over the aggregate source groups go straight into
// `ahq_risk` (the rows a staging table would pass on); `tmp_ahq_risk`, the staging table of that
// step, is still made and stays empty: the chain drops it at its successful end, so it remains
// only where the chain stopped short.
#include <optional>

#include "annual_steps.h"
#include "connection_reserve.h"
#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "ombrel_hazard_rows.h"

namespace quav {

int MetricsGenerator::ahq_ombrel(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                                 mysqlpp::Connection& micro) {
  std::string description;
  if (start_annual_hazard(metrics, description,
                          {annual_person_table(Half::kNoncancer, false),
                           annual_value_table(Half::kNoncancer, false),
                           annual_sums_table(Half::kNoncancer)}) != 0) {
    return 1;
  }
  // Opened by the chain; closed when the driver returns, whatever the outcome.
  LentConnection population;

  // Its work tables hold as many rows as the hazard values: dropped before the chain runs.
  std::optional<noncancer::OmbrelHazardRows> rows;
  rows.emplace(*this, metrics);
  if (rows->write_person_values(results, micro) != 0) return 1;

  if (const auto stop = stop_without_values(
          metrics, "ahq_risk", "No noncancer results produced for these chemicals. ")) {
    return *stop;
  }
  if (add_home_sectors(metrics, "NC", "ahq") != 0) return 1;

  if (rows->write_aggregates() != 0) return 1;
  rows.reset();
  if (create_tables(metrics, {group_sectors_table(Half::kNoncancer)},
                    "Error creating table geo_xref_nc; ") != 0) {
    return 1;
  }

  if (write_run_metrics_row(*this, metrics, 2, "ahq", description,
                            "Failure writing metadata for risk metric #2 to output database. ") !=
      0) {
    return 1;
  }
  return ombrel_noncancer_chain(results, metrics, population);
}

}  // namespace quav
