// What a run reads of its input tables, declared once per program: the readers compose their
// statements from it and the check before the run replaces its outputs probes it, so that a read
// the check has not seen cannot fail the run after the drop.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "table_names.h"

namespace mysqlpp { class Connection; }

namespace quav {

// One table a run reads, named as its README names it, with the columns the run reads there
// (none for a read of the rows alone, a count say); a program declares 10 - 50 of them.
struct TableRead {
  std::string table;
  std::vector<std::string> columns;
};

// The columns of `read` as a select list, each back-quoted and separated by ", ".
std::string select_list(const TableRead& read);

// The names of the tables of `reads`, each once, in the order of their first read: the tables of
// an InputDatabase, from the reads a program declares there.
std::vector<std::string> table_names_of(std::initializer_list<const TableRead*> reads);
std::vector<std::string> table_names_of(const std::vector<TableRead>& reads);

// Why the session of `conn` cannot make the reads `reads` in database `database`, whose tables
// `tables` looked up (each table named as the database spells it): read_refusal's text for the
// first read refused, or an empty text when every read can be made. Raises as read_refusal does.
std::string reads_refusal(mysqlpp::Connection& conn, const std::string& database,
                          const TableNames& tables, const std::vector<TableRead>& reads);

}  // namespace quav
