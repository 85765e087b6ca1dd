// The cancer driver of the Pondrel model: the annual cancer risk of every person of the selected
// demographic groups (metric 1, tables `acr` and `acr_risk`), the cancer home sectors, and the
// chain of the further cancer calculators that the run's switches ask for.
#include <iostream>

#include "acr_pondrel_pass.h"
#include "annual_steps.h"
#include "connection_facts.h"
#include "metric_chain.h"
#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"

namespace quav {

int MetricsGenerator::acr_pondrel(mysqlpp::Connection& results, mysqlpp::Connection& metrics) {
  std::cerr << "Calculating ACR" << std::endl;
  if (int status = set_cancer_descriptions(metrics); status != 0) return status;
  const std::string description = metrics_row_description(*this, "");

  const char* const create_failure =
      "Failure creating annual cancer risk tables in output database. ";
  std::string results_db;
  try {
    results_db = quoted_attached_database(results);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << create_failure << e.what() << std::endl;
    return 1;
  }
  if (create_tables(metrics,
                    {annual_person_table(Half::kCancer, true),
                     annual_value_table(Half::kCancer, true)},
                    create_failure) != 0) {
    return 1;
  }
  if (int status = cancer::acr_pondrel_pass(*this, metrics, results_db); status != 0) {
    return status;
  }

  set_cancer_columns();
  if (write_run_metrics_row(*this, metrics, 1, "acr", description,
                            "Failure writing metadata for risk metric #1 to output database. ") !=
      0) {
    return 1;
  }
  if (const auto stop = stop_without_values(metrics, "acr_risk",
                                            "No cancer results produced for these chemicals. ")) {
    return *stop;
  }
  if (const auto stop = add_pondrel_home_sectors(metrics, "C", "acr",
                                                 "No home sectors found in cancer risk table.")) {
    return *stop;
  }

  auto& m = metrics;
  return run_chain({
      {calc_lcr, [&] { return lcr_pondrel(m); }},
      {calc_lcr && calc_rbf, [&] { return rbf_pondrel(m); }},
      {calc_lcr && calc_prd, [&] { return prd_pondrel(m); }},
      {calc_sci, [&] { return sci_pondrel(m); }},
  });
}

}  // namespace quav
