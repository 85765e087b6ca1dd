// Whether a risk results database is that of a finished hh_risk run.
#include "finished_results.h"

#include "lock_wait.h"

namespace quav {

std::string unfinished_results(mysqlpp::Connection& results, const TableNames& in,
                               const std::string& name) {
  const std::string head = "Error opening inhalation risk results database. " + name;
  try {
    mysqlpp::Query query = results.query();
    const mysqlpp::StoreQueryResult rows = store_statement(
        query, "select endtime is not null from " + in("times") + " where recnum = 1");
    // The check passes only when exactly one row has recnum 1 and its value reads "1": a null end
    // time gives "0", and no such row gives no rows, so both fall through to the unfinished
    // message.
    if (rows.num_rows() == 1 && std::string(rows[0][0].data(), rows[0][0].length()) == "1") {
      return "";
    }
  } catch (const mysqlpp::Exception& e) {
    // A statement the server refuses, such as one on a times table without endtime or recnum, is
    // reported as uncheckable, not as unfinished.
    return head + " cannot be checked for the end of the hh_risk run that made it: " + e.what();
  }
  return head + " is not the result of a finished hh_risk run: row 1 of its times table holds no "
                "end time, which hh_risk writes when its run is complete, so the run that made it "
                "was killed or failed and its results may lack rows. Run hh_risk to its end; the "
                "risk metrics database is not replaced.";
}

}  // namespace quav
