// The cancer driver of the Pondrel model: the annual cancer risk of every person of the selected
// demographic groups (metric 1, tables `acr` and `acr_risk`), the cancer home sectors, and the
// chain of the further cancer calculators that the run's switches ask for.
#include <iostream>

#include "acr_pondrel_pass.h"
#include "cancer_common.h"
#include "connection_facts.h"
#include "lock_wait.h"
#include "metric_driver.h"
#include "metrics_generator.h"
#include "result_fields.h"

namespace quav {

namespace {

const char* const kCreateAcr =
    "create table acr (state_id tinyint not null, county_id mediumint not null, urban_rural_id "
    "tinyint not null, person_num int unsigned not null, hsect int unsigned not null, age tinyint "
    "unsigned not null, gender char(1) not null, RaceID tinyint not null, primary key (state_id, "
    "county_id, urban_rural_id, gender, RaceID, hsect, person_num) )";
const char* const kCreateAcrRisk =
    "create table acr_risk (person_num int unsigned not null, SourceTypeID tinyint not null, "
    "chemical_num smallint unsigned not null, woe_id tinyint unsigned not null, year_num smallint "
    "unsigned not null, risk_value float, primary key (year_num, person_num, SourceTypeID, "
    "chemical_num, woe_id))";

}  // namespace

int MetricsGenerator::acr_pondrel(mysqlpp::Connection& results, mysqlpp::Connection& metrics) {
  std::cerr << "Calculating ACR" << std::endl;
  if (int status = set_cancer_descriptions(metrics); status != 0) return status;
  const std::string description = metrics_row_description(*this, "");

  std::string results_db;
  try {
    results_db = quoted_attached_database(results);
    require_connected(metrics);
    execute(metrics, kCreateAcr);
    execute(metrics, kCreateAcrRisk);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure creating annual cancer risk tables in output database. " << e.what()
              << std::endl;
    return 1;
  }
  if (int status = cancer::acr_pondrel_pass(*this, metrics, results_db); status != 0) {
    return status;
  }

  set_cancer_columns();
  write_run_metrics_row(*this, metrics, 1, "acr", description,
                           "Failure writing metadata for risk metric #1 to output database. ");
  if (const auto stop = cancer::stop_without_results(metrics)) return *stop;
  try {
    mysqlpp::Query query = metrics.query();
    const mysqlpp::SimpleResult written = execute_statement(
        query,
        "insert into sectors (RType, hsect, sectorName) select distinct 'C', hsect, '' from acr");
    if (written.rows() == 0) {
      std::cerr << "No home sectors found in cancer risk table." << std::endl;
      return 0;
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing to sectors file. " << e.what() << std::endl;
    return 1;
  }

  if (calc_lcr) {
    if (int status = lcr_pondrel(metrics); status != 0) return status;
    if (calc_rbf) {
      if (int status = rbf_pondrel(metrics); status != 0) return status;
    }
    if (calc_prd) {
      if (int status = prd_pondrel(metrics); status != 0) return status;
    }
  }
  if (calc_sci) {
    if (int status = sci_pondrel(metrics); status != 0) return status;
  }
  return 0;
}

}  // namespace quav
