// The export of the `metrics` list ("sim desc file"), which the database server writes with
// "select ... into outfile" on its own host, under the FILE privilege and secure_file_priv, and
// never over an existing file: whether it will be written, as far as the server can tell before
// anything is replaced.
#pragma once

#include <string>

namespace mysqlpp {
class Connection;
}

namespace quav {

// Why the server would not write the export `file` (the "sim desc file" as the `control` table
// holds it), or an empty text when, as far as it can tell, it will:
// - a name without a directory, or any path that does not start at the root, which the server
//   resolves inside its data directory (a bare name into the directory of the risk metrics
//   database itself), and any path in that directory: a file there that is not the server's own
//   keeps the database of its directory from ever being dropped;
// - no FILE privilege for the run's user (its own, or its current role's);
// - a path outside the directory that secure_file_priv names (MariaDB answers NULL for an empty
//   setting, which lets the server write anywhere);
// - a file that exists there: one the server reads (load_file), also one larger than
//   max_allowed_packet, which load_file only warns of.
// What the server cannot tell before (a directory that does not exist or that it may not write,
// a file it may not read, a full disk) meets the export at the end of the run. Raises the
// wrapper's exception when a statement fails.
std::string export_refusal(mysqlpp::Connection& server, const std::string& file);

}  // namespace quav
