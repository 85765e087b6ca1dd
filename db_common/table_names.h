// Input tables found whatever letter case their database gives their names. A server that tells
// table names apart by case (lower_case_table_names=0, the default on Linux, and one a server
// cannot be switched from once made) finds a table only under the spelling it was made with, which
// is the user's, the exposure model's, or that of the server a study was dumped from (one that
// folds names stores them all in lower case, those another program made included); the programs
// name every table one way, as their READMEs do, and look up here every table they read that they
// did not make in the same run.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace mysqlpp { class Connection; }

namespace quav {

// One input database of a program: the key under which the program finds its name (a control key;
// for Verdance's model databases their `db_type` in `input_databases`), and the tables the program
// reads there, named as its README names them.
struct InputDatabase {
  const char* key;
  std::vector<std::string> tables;
};

// The input tables of one database that a run reads, each as the database spells its name.
class TableNames {
 public:
  // Every table named as given: for a run object before its database is looked up.
  TableNames() = default;

  // Looks `tables` (as the READMEs spell them) up among the tables and views of `database`, or of
  // the connection's current database when it is empty, without regard to ASCII letter case, on a
  // server that tells table names apart by case. One listing for the whole list; a database holds
  // 10 - 10^3 tables. Raises the wrapper's exception when the server refuses the listing (an
  // unknown database, say). Every table keeps its name on a server that folds names, which finds
  // it so, and on a connection that is not connected, so that the run's first statement there
  // fails with its own message, as it would without the lookup.
  TableNames(mysqlpp::Connection& conn, const std::vector<std::string>& tables,
             const std::string& database = "");

  // `table` as the database spells it; `table` itself when the database holds no table of that
  // name in any letter case, so that a statement on it fails with the server's own "doesn't
  // exist". Throws std::logic_error for a table that was not among those looked up: every table a
  // statement names is checked by ambiguous() before the run replaces anything. A copy, so that
  // a name kept by reference outlives a `table` made for the call.
  std::string operator()(const std::string& table) const;

  // The looked-up tables that the database holds under two spellings or more (only a server that
  // tells names apart by case can), each as "X and x" in the server's binary order, joined by
  // "; "; empty when there is none.
  std::string ambiguous() const;

  // Every name under which the database holds `table` in any letter case, as the server lists
  // them; empty on a server that folds names (where the one name finds the table), for a table the
  // database does not hold, and before a lookup. For a run that replaces a table of its own and
  // must replace it whatever spelling an earlier server gave it.
  std::vector<std::string> spellings(const std::string& table) const;

  // Why a run refuses the database `database` whose tables these are (ambiguous_tables_reason),
  // or an empty text when it holds none of them under two spellings.
  std::string refusal(const std::string& database) const;

 private:
  bool looked_up_ = false;
  std::map<std::string, std::vector<std::string>> spellings_;  // README name -> names listed
};

// The reason a run refuses the database `database` whose `tables` are ambiguous (the text of
// TableNames::ambiguous()), after the step's own message.
std::string ambiguous_tables_reason(const std::string& database, const std::string& tables);

}  // namespace quav
