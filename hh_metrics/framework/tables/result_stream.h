// A result read row by row as the server sends it, its columns found by the names the result gives
// them or at positions the caller declares: the one way the calculators read a result too large to
// hold (every risk of a year of a study: 10^6 - 10^8 rows) or one they put into a structure of
// their own (a source group's hazards, a population table). While a stream is open its connection
// runs no other statement; a stream given up part way (a calculator's failure) has the server stop
// sending, and reads only what was already on its way, so that the connection runs the statements
// of the failure's report at once rather than after the rest of a year's rows.
#pragma once

#include <mysql++/mysql++.h>

#include <string>

#include "field_readers.h"

namespace quav {

class ResultStream {
 public:
  // A column of the result: where it stands, and the name a FieldError gives.
  struct Column {
    int position;
    const char* name;
  };

  // Runs `statement` on `conn`; the wrapper's exception when the server refuses it (a statement
  // that waited for a lock named).
  ResultStream(mysqlpp::Connection& conn, const std::string& statement);
  ~ResultStream();
  ResultStream(const ResultStream&) = delete;
  ResultStream& operator=(const ResultStream&) = delete;

  // The column the result names `name`, letter case aside; std::logic_error when it has none.
  Column column(const char* name) const;
  bool has_column(const char* name) const;
  // The column at `position`, named `name` in messages; std::logic_error when the result is
  // narrower.
  Column column_at(int position, const char* name) const;

  // The next row; false after the last. A connection that fails part way raises the wrapper's
  // exception rather than ending the result early.
  bool next();

  // Fields of the current row; the numbers raise FieldError (naming the column) for a NULL or a
  // text, `whole` also for a number beyond an int.
  FieldText text(Column c) const { return field_text(row_[c.position], lengths_[c.position]); }
  long long integer(Column c) const;
  int whole(Column c) const;
  double real(Column c) const;

 private:
  int find(const char* name) const;
  // Asks the server, through a second session of the same user, to interrupt the statement of
  // this one; nothing when that session cannot be had, or when this one is no longer the session
  // its connection id names.
  void interrupt() noexcept;

  mysqlpp::Connection& conn_;
  mysqlpp::Query query_;
  std::string statement_;
  mysqlpp::UseQueryResult result_;
  MYSQL_ROW row_ = nullptr;
  const unsigned long* lengths_ = nullptr;
  bool ended_ = false;
};

// The columns of a result that name the group of a row as the annual and metric tables hold it:
// the source group's three ids (Ombrel: StudyAreaID, FacilityID, SourceTypeID) or the geography
// level (Pondrel: state_id, county_id, urban_rural_id) with its source type (SourceTypeID), the
// home sector, gender, race and chemical entry (chemical_num and `chemical_group`, woe_id or
// organ_num), and the value (risk_value).
struct KeyColumns {
  KeyColumns(const ResultStream& rows, bool pondrel, const char* chemical_group);

  bool pondrel;  // the source type is a column of its own
  ResultStream::Column group[3], source_type, hsect, gender, race, chemical, chemical_group, value;
};

}  // namespace quav
