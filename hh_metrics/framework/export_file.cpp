// Whether the export file of a run exists, as the database server can tell beforehand.
#include "export_file.h"

#include <mysql++/mysql++.h>

#include "lock_wait.h"
#include "sql_text.h"

namespace quav {

bool export_file_exists(mysqlpp::Connection& server, const std::string& file,
                        const std::string& metrics_db) {
  // The export resolves a bare name in the directory of the session's database, which is named
  // there as the session names it; load_file resolves a relative path from the data directory.
  const std::string path = file.find('/') == std::string::npos
                               ? "concat(@@datadir, " + sql_quote(server, metrics_db + "/" + file) +
                                     ")"
                               : sql_quote(server, file);
  mysqlpp::Query query = server.query();
  const mysqlpp::StoreQueryResult found =
      store_statement(query, "select load_file(" + path + ") is not null");
  return found.num_rows() == 1 && std::string(found[0][0].data(), found[0][0].length()) == "1";
}

}  // namespace quav
