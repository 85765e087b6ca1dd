// The noncancer chains that end the annual hazard drivers: the further calculators in one fixed
// order, each only when the run's switches ask for it; the first failing status ends the chain.
// The Ombrel chain also opens the Ombrel population database for the hazard-bin and ranking
// calculators and cleans up the temporary tables at its successful end.
#include <string>
#include <vector>

#include "metric_chain.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "population_fill.h"

namespace quav {

int MetricsGenerator::ombrel_noncancer_chain(mysqlpp::Connection& results,
                                             mysqlpp::Connection& metrics,
                                             mysqlpp::Connection& population) {
  const bool counts = calc_hbf || calc_phd;
  // No metric after ahq could be computed without it: the run must not report success.
  if (counts) {
    if (int status = open_population_database(*this, results, population); status != 0) {
      return status;
    }
  }

  auto& m = metrics;
  auto& p = population;
  const std::vector<ChainStep> steps = {
      {calc_pahq, [&] { return pahq_ombrel(m); }},
      {calc_pahq && calc_hbf, [&] { return hbf_ombrel("hbf", "pahq", 6, m, p); }},
      {calc_pahq && calc_phd, [&] { return phd_ombrel("phd", "pahq", 8, m, p); }},
      {calc_hq_l, [&] { return hq_l_ombrel(m); }},
      {calc_hq_l && calc_hbf, [&] { return hbf_ombrel("hbf_l", "hq_l", 15, m, p); }},
      {calc_hq_l && calc_hbf, [&] { return hbf_ombrel("hbf_7_l", "max7hq_l", 16, m, p); }},
      {calc_hq_l && calc_phd, [&] { return phd_ombrel("phd_l", "hq_l", 17, m, p); }},
      {calc_hq_l && calc_phd, [&] { return phd_ombrel("phd_7_l", "max7hq_l", 18, m, p); }},
      {calc_hq_lt, [&] { return hq_lt_ombrel(m); }},
      {calc_hq_lt && calc_hbf, [&] { return hbf_lt_ombrel("hbf_lt", "hq_lt", 21, m, p); }},
      {calc_hq_lt && calc_hbf, [&] { return hbf_lt_ombrel("hbf_7_lt", "max7hq_lt", 22, m, p); }},
      {calc_hq_lt && calc_phd, [&] { return phd_lt_ombrel("phd_lt", "hq_lt", 23, m, p); }},
      {calc_hq_lt && calc_phd, [&] { return phd_lt_ombrel("phd_7_lt", "max7hq_lt", 24, m, p); }},
  };
  if (int status = run_chain(steps); status != 0) return status;

  std::vector<std::string> population_tables;
  if (counts) {
    population_tables = {"ombrel_pop_nc", "ombrel_pop_agebin_nc"};
  }
  drop_chain_tables(metrics, population_tables, annual_sums_table(Half::kNoncancer).name());
  return 0;
}

int MetricsGenerator::pondrel_noncancer_chain(mysqlpp::Connection& metrics) {
  // The Pondrel population has no less-than-lifetime forms; its calculators count people in
  // `pondrel_people`, which belongs to the dispatch.
  auto& m = metrics;
  return run_chain({
      {calc_pahq, [&] { return pahq_pondrel(m); }},
      {calc_pahq && calc_hbf, [&] { return hbf_pondrel("hbf", "pahq", 6, m); }},
      {calc_pahq && calc_phd, [&] { return phd_pondrel("phd", "pahq", 8, m); }},
      {calc_hq_l, [&] { return hq_l_pondrel(m); }},
      {calc_hq_l && calc_hbf, [&] { return hbf_pondrel("hbf_l", "hq_l", 15, m); }},
      {calc_hq_l && calc_hbf, [&] { return hbf_pondrel("hbf_7_l", "max7hq_l", 16, m); }},
      {calc_hq_l && calc_phd, [&] { return phd_pondrel("phd_l", "hq_l", 17, m); }},
      {calc_hq_l && calc_phd, [&] { return phd_pondrel("phd_7_l", "max7hq_l", 18, m); }},
  });
}

}  // namespace quav
