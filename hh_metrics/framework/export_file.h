// The export of the `metrics` list ("sim desc file"), which the database server writes with
// "select ... into outfile" and never over an existing file: whether that file exists, where the
// server can tell before anything is written.
#pragma once

#include <string>

namespace mysqlpp {
class Connection;
}

namespace quav {

// Whether the server finds a file where the run's export will write `file` (the "sim desc file"
// as the `control` table holds it) from the risk metrics database `metrics_db`: a name without a
// directory goes into that database's directory, any other path as the server resolves it. The
// server reads the file there (load_file, under the FILE privilege and secure_file_priv that the
// export needs too), so a file it finds is one it would refuse to write over. false where it
// cannot tell: no file there, or one the server may not read, which the export then meets at the
// end of the run. Raises the wrapper's exception when the statement fails.
bool export_file_exists(mysqlpp::Connection& server, const std::string& file,
                        const std::string& metrics_db);

}  // namespace quav
