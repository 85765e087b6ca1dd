// The cancer driver of the Ombrel model: the annual cancer risk of every selected person (metric
// 1, tables `acr`, `acr_risk`, `geo_xref`), the cancer home sectors, and the chain of the further
// cancer calculators that the run's switches ask for.
#include <iostream>
#include <string>
#include <vector>

#include "acr_ombrel_passes.h"
#include "annual_steps.h"
#include "connection_facts.h"
#include "connection_reserve.h"
#include "metric_chain.h"
#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "population_fill.h"

namespace quav {

namespace {

// The calculators after the annual risk, by the run's switches; the temporary tables after them.
int ombrel_chain(MetricsGenerator& run, mysqlpp::Connection& results,
                 mysqlpp::Connection& metrics) {
  const bool lifetime = run.calc_lcr || run.calc_lcr_lt;
  const bool population_metrics = run.calc_rbf || run.calc_prd;
  auto& m = metrics;
  LentConnection population;
  auto& p = population;
  const std::vector<ChainStep> steps = {
      {run.calc_lcr, [&] { return run.lcr_ombrel(m); }},
      {run.calc_lcr_lt, [&] { return run.lcr_lt_ombrel(m); }},
      {lifetime && population_metrics, [&] { return open_population_database(run, results, p); }},
      {run.calc_rbf && run.calc_lcr, [&] { return run.rbf_ombrel(m, p); }},
      {run.calc_rbf && run.calc_lcr_lt, [&] { return run.rbf_lt_ombrel(m, p); }},
      {run.calc_prd && run.calc_lcr, [&] { return run.prd_ombrel(m, p); }},
      {run.calc_prd && run.calc_lcr_lt, [&] { return run.prd_lt_ombrel(m, p); }},
      {run.calc_sci, [&] { return run.sci_ombrel(m, results); }},
  };
  if (int status = run_chain(steps); status != 0) return status;
  population.give_back();
  std::vector<std::string> population_tables;
  if (population_metrics) population_tables = {"ombrel_pop_c", "ombrel_pop_agebin_c"};
  drop_chain_tables(metrics, population_tables, annual_sums_table(Half::kCancer).name());
  return 0;
}

}  // namespace

int MetricsGenerator::acr_ombrel(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                                 mysqlpp::Connection& micro) {
  std::cerr << "Calculating ACR" << std::endl;
  if (int status = set_cancer_descriptions(metrics); status != 0) return status;
  const std::string description = metrics_row_description(*this, "");

  const char* const create_failure =
      "Failure creating annual cancer risk tables in output database. ";
  cancer::AcrSources sources;
  try {
    sources.results_db = quoted_attached_database(results);
    sources.micro_db = quoted_attached_database(micro);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << create_failure << e.what() << std::endl;
    return 1;
  }
  // The work table of the sums is made as a run has always made it, so that a run that ends early
  // leaves the same tables; the sums themselves go straight into acr_risk (pass 2).
  if (create_tables(metrics,
                    {annual_person_table(Half::kCancer, false),
                     annual_value_table(Half::kCancer, false), annual_sums_table(Half::kCancer)},
                    create_failure) != 0) {
    return 1;
  }

  bool all_persons_written = true;
  if (int status = cancer::acr_ombrel_pass1(*this, metrics, sources, all_persons_written);
      status != 0) {
    return status;
  }

  if (const auto stop = stop_without_values(metrics, "acr_risk",
                                            "No cancer results produced for these chemicals. ")) {
    return *stop;
  }
  if (add_home_sectors(metrics, "C", "acr") != 0) return 1;

  if (int status = cancer::acr_ombrel_pass2(*this, metrics, all_persons_written); status != 0) {
    return status;
  }
  if (create_tables(metrics, {group_sectors_table(Half::kCancer)},
                    "Error creating table geo_xref; ") != 0) {
    return 1;
  }
  set_cancer_columns();
  if (write_run_metrics_row(*this, metrics, 1, "acr", description,
                            "Failure writing metadata for risk metric #1 to output database. ") !=
      0) {
    return 1;
  }
  return ombrel_chain(*this, results, metrics);
}

}  // namespace quav
