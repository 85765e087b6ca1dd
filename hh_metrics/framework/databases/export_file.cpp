// Whether the export file of a run will be written, as the database server can tell beforehand.
#include "export_file.h"

#include <mysql++/mysql++.h>

#include <cctype>
#include <optional>
#include <vector>

#include "field_readers.h"
#include "lock_wait.h"
#include "sql_text.h"

namespace quav {

namespace {

const std::string kHead = "Error writing metrics text file. ";
const char* const kNotReplaced = "; the risk metrics database is not replaced.";

// The server's warning that load_file found a file larger than max_allowed_packet.
constexpr int kLoadFileTooLarge = 1301;

// What the server says of its files.
struct ServerFiles {
  std::string datadir;
  std::optional<std::string> secure_file_priv;
  bool mariadb;
  bool folds_file_names;  // lower_case_file_system
  std::string user;
};

std::string text(const mysqlpp::String& field) {
  const FieldText value = field_text(field);
  return value ? std::string(*value) : std::string();
}

ServerFiles server_files(mysqlpp::Connection& server) {
  mysqlpp::Query query = server.query();
  const mysqlpp::StoreQueryResult rows = store_statement(
      query, "select @@datadir, @@secure_file_priv, @@version, @@lower_case_file_system, "
             "current_user()");
  const mysqlpp::Row& row = rows.at(0);
  ServerFiles files;
  files.datadir = text(row.at(0));
  if (!row.at(1).is_null()) files.secure_file_priv = text(row.at(1));
  files.mariadb = text(row.at(2)).find("MariaDB") != std::string::npos;
  files.folds_file_names = text(row.at(3)) == "1";
  files.user = text(row.at(4));
  return files;
}

// Whether `path` starts at the root: "/..." on the server hosts of today, "C:/..." on the first.
bool from_the_root(const std::string& path) {
  return (!path.empty() && path[0] == '/') ||
         (path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
          path[2] == '/');
}

// `path` with its "." and ".." steps taken and its separators single, as the server's own
// resolution of a path leads (links aside); lower case where the server's file system folds
// names.
std::string normal(const std::string& path, bool fold) {
  std::vector<std::string> steps;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string step = path.substr(at, end - at);
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    at = end + 1;
  }
  std::string out = path.size() > 2 && path[1] == ':' ? "" : "/";
  for (std::size_t i = 0; i < steps.size(); ++i) out += (i > 0 ? "/" : "") + steps[i];
  if (fold) {
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Whether `path` lies in the directory `dir`, both as normal() leaves them.
bool lies_in(const std::string& path, const std::string& dir) {
  const std::string prefix = dir == "/" ? dir : dir + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

// Whether the server's answer to SHOW GRANTS gives the session the FILE privilege: a grant on
// *.* of FILE or of every privilege, to the user or to its current role.
bool holds_file_privilege(mysqlpp::Connection& server) {
  mysqlpp::Query query = server.query();
  const mysqlpp::StoreQueryResult grants = store_statement(query, "show grants");
  for (std::size_t i = 0; i < grants.num_rows(); ++i) {
    const std::string grant = text(grants[i][0]);
    const std::size_t on = grant.find(" ON *.* TO ");
    if (grant.rfind("GRANT ", 0) != 0 || on == std::string::npos) continue;
    const std::string privileges = ", " + grant.substr(6, on - 6) + ",";
    if (privileges.find(", FILE,") != std::string::npos ||
        privileges.find(", ALL PRIVILEGES,") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Whether the server finds a file at `path`: one it reads, or one whose size it reads and finds
// larger than max_allowed_packet (a warning). A statement that reads a table clears the warnings
// of those before it.
bool server_finds_file(mysqlpp::Connection& server, const std::string& path) {
  mysqlpp::Query query = server.query();
  const mysqlpp::StoreQueryResult found = store_statement(
      query, "select load_file(" + sql_quote(server, path) + ") is not null from (select 1) probe");
  if (found.num_rows() == 1 && text(found[0][0]) == "1") return true;
  const mysqlpp::StoreQueryResult warnings = store_statement(query, "show warnings");
  for (std::size_t i = 0; i < warnings.num_rows(); ++i) {
    if (text(warnings[i][1]) == std::to_string(kLoadFileTooLarge)) return true;
  }
  return false;
}

}  // namespace

std::string export_refusal(mysqlpp::Connection& server, const std::string& file) {
  const ServerFiles files = server_files(server);
  const std::string named = "\"sim desc file\" " + file;
  if (!from_the_root(file)) {
    return kHead + named + " names no full path: the database server would write it into its " +
           "data directory (" + files.datadir +
           (file.find('/') == std::string::npos ? ", in the directory of the risk metrics database"
                                                : "") +
           "), where a file that is not the server's own keeps a database from ever being "
           "dropped. Name a full path outside it" + kNotReplaced;
  }
  const std::string path = normal(file, files.folds_file_names);
  if (lies_in(path, normal(files.datadir, files.folds_file_names))) {
    return kHead + named + " lies in the data directory of the database server (" +
           files.datadir +
           "), where a file that is not the server's own keeps a database from ever being "
           "dropped. Name a path outside it" + kNotReplaced;
  }
  if (!holds_file_privilege(server)) {
    return kHead + "The database server writes the export (" + named +
           ") only for a user with the FILE privilege, which " + files.user + " does not hold" +
           kNotReplaced;
  }
  if (!files.secure_file_priv && !files.mariadb) {
    return kHead + "The database server writes no file (secure_file_priv is NULL), and so not " +
           named + kNotReplaced;
  }
  // MariaDB answers NULL where the setting is empty or absent: any directory.
  if (files.secure_file_priv && !files.secure_file_priv->empty() &&
      !lies_in(path, normal(*files.secure_file_priv, files.folds_file_names))) {
    return kHead + named + " lies outside " + *files.secure_file_priv +
           ", the only directory the database server writes files to (secure_file_priv). Name a "
           "path in it" + kNotReplaced;
  }
  if (server_finds_file(server, file)) {
    return kHead + "File '" + file +
           "' already exists on the database server, which does not write over a file (\"sim "
           "desc file\"): move or remove it, or name a new file" + kNotReplaced;
  }
  return "";
}

}  // namespace quav
