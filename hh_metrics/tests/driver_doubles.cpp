// Stand-ins for the four metric drivers in the tests of the run framework: each records its call
// in `driver_calls` (with the database its micro connection is on, for Ombrel), adds the home
// sectors of its risk table to `sectors` and writes fixed `metrics` rows, or fails when the
// environment variable HH_METRICS_TEST_FAIL names it. The Pondrel cancer driver keeps a copy of
// `pondrel_people` as it found it, in `seen_pondrel_people`. Each also writes a row of its annual
// table (`acr_risk`, `ahq_risk`), by which the dispatch tells that a metric was produced. When
// HH_METRICS_TEST_NO_ROWS is set they write no `metrics` row and no annual row, as drivers that
// found no risk for the run.
#include <cstdlib>
#include <iostream>

#include "connection_facts.h"
#include "metrics_generator.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

namespace {

bool fails(const char* driver) {
  const char* failing = std::getenv("HH_METRICS_TEST_FAIL");
  if (failing == nullptr || std::string(failing) != driver) return false;
  std::cerr << driver << " fails in this test" << std::endl;
  return true;
}

void record(mysqlpp::Connection& metrics, const std::string& driver, const std::string& detail) {
  execute(metrics,
          "create table if not exists driver_calls (n int auto_increment primary key, driver "
          "varchar(20), detail varchar(100))");
  execute(metrics, "insert into driver_calls (driver, detail) values (" +
                       sql_quote(metrics, driver) + ", " + sql_quote(metrics, detail) + ")");
}

void add_sectors(mysqlpp::Connection& results, mysqlpp::Connection& metrics, const char* table,
                 const char* rtype) {
  mysqlpp::Query query = results.query();
  const mysqlpp::StoreQueryResult rows =
      query.store(std::string("select distinct hsect from ") + table);
  for (std::size_t i = 0; i < rows.num_rows(); ++i) {
    execute(metrics, std::string("insert into sectors (RType, hsect) values ('") + rtype + "', " +
                         text_of(rows[i][0]) + ")");
  }
}

bool without_rows() { return std::getenv("HH_METRICS_TEST_NO_ROWS") != nullptr; }

void annual_row(mysqlpp::Connection& metrics, const char* table) {
  execute(metrics, std::string("create table if not exists ") + table + " (person_num int)");
  execute(metrics, std::string("insert into ") + table + " values (101)");
}

void cancer_rows(mysqlpp::Connection& metrics) {
  if (without_rows()) return;
  annual_row(metrics, "acr_risk");
  execute(metrics,
          "insert into metrics (metric_num, metric_desc, genders, races, chemicals, units, "
          "description) values (1, 'acr', ' ', ' ', '71-43-2', 'CR per year exposure', 'excess "
          "lifetime cancer risk; total races; total genders; each chemical'), (3, 'lcr', 'M,F', "
          "'1,2', ' ', 'CR', 'lifetime cancer risk; 90th% age group averaging; each race')");
}

void noncancer_rows(mysqlpp::Connection& metrics) {
  if (without_rows()) return;
  annual_row(metrics, "ahq_risk");
  execute(metrics,
          "insert into metrics (metric_num, metric_desc, genders, races, chemicals, units, "
          "description) values (2, 'ahq', 'F', '4', ' ', 'chronic HI per yr exposure', 'chronic "
          "noncancer HI; Pacific ''Isl''; females; , cumulative all chemicals')");
}

}  // namespace

int MetricsGenerator::acr_ombrel(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                                 mysqlpp::Connection& micro) {
  if (fails("acr_ombrel")) return 1;
  record(metrics, "acr_ombrel", attached_database(micro));
  add_sectors(results, metrics, "cancer_risk", "C");
  cancer_rows(metrics);
  return 0;
}

int MetricsGenerator::ahq_ombrel(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                                 mysqlpp::Connection& micro) {
  if (fails("ahq_ombrel")) return 1;
  record(metrics, "ahq_ombrel", attached_database(micro));
  add_sectors(results, metrics, "noncancer_risk", "NC");
  noncancer_rows(metrics);
  return 0;
}

int MetricsGenerator::acr_pondrel(mysqlpp::Connection& results, mysqlpp::Connection& metrics) {
  if (fails("acr_pondrel")) return 1;
  record(metrics, "acr_pondrel", "");
  execute(metrics, "create table seen_pondrel_people select * from pondrel_people");
  add_sectors(results, metrics, "cancer_risk", "C");
  cancer_rows(metrics);
  return 0;
}

int MetricsGenerator::ahq_pondrel(mysqlpp::Connection& results, mysqlpp::Connection& metrics) {
  if (fails("ahq_pondrel")) return 1;
  record(metrics, "ahq_pondrel", "");
  add_sectors(results, metrics, "noncancer_risk", "NC");
  noncancer_rows(metrics);
  return 0;
}

}  // namespace quav
