// The cancer driver of the Ombrel model: the annual cancer risk of every selected person (metric
// 1, tables `acr`, `acr_risk`, `geo_xref`), the cancer home sectors, and the chain of the further
// cancer calculators that the run's switches ask for.
#include <iostream>

#include "acr_ombrel_passes.h"
#include "cancer_common.h"
#include "connection_facts.h"
#include "cancer_population.h"
#include "db_connect.h"
#include "metric_driver.h"
#include "metrics_generator.h"
#include "result_fields.h"

namespace quav {

namespace {

const char* const kCreateAcr =
    "create table acr (person_num int unsigned not null, hsect int unsigned not null, age tinyint "
    "unsigned not null, gender char(1) not null, RaceID tinyint not null, primary key "
    "(person_num), index demo(hsect, RaceID, gender, person_num))";
const char* const kCreateAcrRisk =
    "create table acr_risk (person_num int unsigned not null, StudyAreaID smallint unsigned not "
    "null, FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, "
    "chemical_num smallint unsigned not null, woe_id tinyint unsigned not null, year_num smallint "
    "unsigned not null, risk_value float, primary key (year_num, person_num, chemical_num, woe_id, "
    "StudyAreaID, FacilityID, SourceTypeID), index idx2(year_num, person_num, chemical_num, "
    "woe_id, SourceTypeID, FacilityID, StudyAreaID))";
// The work table of the sums is made as a run has always made it, so that a run that ends early
// leaves the same tables; the sums themselves go straight into acr_risk (pass 2).
const char* const kCreateTmpAcrRisk =
    "create table tmp_acr_risk (person_num int unsigned not null default 0, StudyAreaID smallint "
    "unsigned not null default 0, FacilityID smallint unsigned not null default 0, SourceTypeID "
    "smallint unsigned not null default 0, chemical_num smallint unsigned not null default 0, "
    "woe_id tinyint unsigned not null default 0, year_num smallint unsigned not null default 0, "
    "risk_value float default 0.0, primary key (year_num, person_num, chemical_num, woe_id, "
    "StudyAreaID, FacilityID, SourceTypeID) )";
const char* const kCreateGeoXref =
    "create table geo_xref(primary key(StudyAreaID, FacilityID, SourceTypeID, hsect)) select "
    "distinct acr_risk.StudyAreaID, acr_risk.FacilityID, acr_risk.SourceTypeID, acr.hsect from "
    "acr, acr_risk where acr.person_num = acr_risk.person_num";

// The calculators after the annual risk, by the run's switches; the temporary tables after them.
int ombrel_chain(MetricsGenerator& run, mysqlpp::Connection& results,
                 mysqlpp::Connection& metrics) {
  const bool population_metrics = run.calc_rbf || run.calc_prd;
  if (run.calc_lcr || run.calc_lcr_lt) {
    if (run.calc_lcr) {
      if (int status = run.lcr_ombrel(metrics); status != 0) return status;
    }
    if (run.calc_lcr_lt) {
      if (int status = run.lcr_lt_ombrel(metrics); status != 0) return status;
    }
    if (population_metrics) {
      mysqlpp::Connection population(true);
      if (int status = open_population_database(run, results, population); status != 0) {
        return status;
      }
      if (run.calc_rbf) {
        if (run.calc_lcr) {
          if (int status = run.rbf_ombrel(metrics, population); status != 0) return status;
        }
        if (run.calc_lcr_lt) {
          if (int status = run.rbf_lt_ombrel(metrics, population); status != 0) return status;
        }
      }
      if (run.calc_prd) {
        if (run.calc_lcr) {
          if (int status = run.prd_ombrel(metrics, population); status != 0) return status;
        }
        if (run.calc_lcr_lt) {
          if (int status = run.prd_lt_ombrel(metrics, population); status != 0) return status;
        }
      }
    }
  }
  if (run.calc_sci) {
    if (int status = run.sci_ombrel(metrics, results); status != 0) return status;
  }
  if (population_metrics) {
    for (const char* table : {"ombrel_pop_c", "ombrel_pop_agebin_c"}) {
      try {
        execute(metrics, std::string("drop table if exists ") + table);
      } catch (const mysqlpp::Exception& e) {
        std::cerr << "Error deleting temporary population table. " << e.what() << std::endl;
      }
    }
  }
  try {
    execute(metrics, "drop table tmp_acr_risk");
  } catch (const mysqlpp::Exception&) {
    // A work table left behind loses nothing.
  }
  return 0;
}

}  // namespace

int MetricsGenerator::acr_ombrel(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                                 mysqlpp::Connection& micro) {
  std::cerr << "Calculating ACR" << std::endl;
  if (int status = set_cancer_descriptions(metrics); status != 0) return status;
  const std::string description = metrics_row_description(*this, "");

  cancer::AcrSources sources;
  try {
    sources.results_db = quoted_attached_database(results);
    sources.micro_db = quoted_attached_database(micro);
    require_connected(metrics);
    execute(metrics, kCreateAcr);
    execute(metrics, kCreateAcrRisk);
    execute(metrics, kCreateTmpAcrRisk);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure creating annual cancer risk tables in output database. " << e.what()
              << std::endl;
    return 1;
  }

  bool all_persons_written = true;
  if (int status = cancer::acr_ombrel_pass1(*this, metrics, sources, all_persons_written);
      status != 0) {
    return status;
  }

  if (const auto stop = cancer::stop_without_results(metrics)) return *stop;
  try {
    execute(metrics,
            "insert into sectors (RType, hsect, sectorName) select distinct 'C', acr.hsect, '' "
            "from acr");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error copying home sectors from acr to sectors table; " << e.what() << std::endl;
    return 1;
  }
  try {
    if (count_of(metrics, "select count(*) from sectors where RType = 'C'") < 1) {
      std::cerr << "No sectors found for acr table. " << std::endl;
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "Error reading number of sectors; " << e.what() << std::endl;
    return 1;
  }

  if (int status = cancer::acr_ombrel_pass2(*this, metrics, all_persons_written); status != 0) {
    return status;
  }
  try {
    execute(metrics, kCreateGeoXref);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating table geo_xref; " << e.what() << std::endl;
    return 1;
  }
  set_cancer_columns();
  write_run_metrics_row(*this, metrics, 1, "acr", description,
                           "Failure writing metadata for risk metric #1 to output database. ");
  return ombrel_chain(*this, results, metrics);
}

}  // namespace quav
