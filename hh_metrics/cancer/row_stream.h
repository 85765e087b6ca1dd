// A result read row by row as the server sends it, for statements whose results are too large to
// hold (every risk of a year of a study: 10^6 - 10^8 rows). While a stream is open its connection
// can run no other statement; the calculators write on a second connection.
#pragma once

#include <mysql++/mysql++.h>

#include "field_readers.h"

namespace quav::cancer {

class RowStream {
 public:
  // Runs `statement` on `conn`; the wrapper's exception when the server refuses it.
  RowStream(mysqlpp::Connection& conn, const std::string& statement);
  RowStream(const RowStream&) = delete;
  RowStream& operator=(const RowStream&) = delete;

  // The next row; false after the last. A connection that fails part way raises the wrapper's
  // exception rather than ending the result early.
  bool next();

  FieldText text(int column) const;
  // Numbers of the current row; FieldError (naming `name`) for a NULL or a text.
  long long integer(int column, const char* name) const;
  double real(int column, const char* name) const;

 private:
  mysqlpp::Connection& conn_;
  mysqlpp::Query query_;
  mysqlpp::UseQueryResult result_;
  MYSQL_ROW row_ = nullptr;
  const unsigned long* lengths_ = nullptr;
};

}  // namespace quav::cancer
