// The writing frame of the cancer population metrics.
#include "yearly_rows.h"

#include <iostream>

#include "cancer_common.h"

namespace quav::cancer {

int write_by_year(MetricsGenerator& run, mysqlpp::Connection& metrics, const MetricTable& table,
                  const std::string& write_failure, const YearStep& step) {
  // The true argument makes the connection throw, so its failures reach the outer catch.
  mysqlpp::Connection writer(true);
  try {
    connect_alike(run, metrics, writer);
    MetricRows rows(run, writer, table);
    mysqlpp::Query quoting = writer.query();
    mysqlpp::Query lookup = writer.query();
    YearOutput out{rows, quoting, lookup};
    std::string failure;
    try {
      for (int year : run.year_list) step(year, out, failure);
      rows.flush();
    } catch (const std::exception& e) {
      // A failed step or flush goes to report_stop with the rows and the failure texts, and its
      // result is returned.
      return report_stop(e, {&rows}, {failure, write_failure, ""});
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << write_failure << e.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace quav::cancer
