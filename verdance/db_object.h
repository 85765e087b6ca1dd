// Verdance's handles on the databases: CDBObject reads (selects, statements without result, one
// value), DBWriteObject adds what the run writes into the ER output database.
#pragma once

#include <mysql++/mysql++.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db_connect.h"
#include "output_tables.h"

namespace verdance {

// The position of the field named `name` in a result, compared without regard to case (a query
// may select r.time and read it as "Time"); -1 when the result has no such field.
int FieldIndex(const mysqlpp::ResultBase& result, const std::string& name);

// A field's text, or nullopt for NULL.
std::optional<std::string> FieldText(const mysqlpp::Row& row, int index);

// Reads the fields of one stored row by name, each with a message that names the field and the
// query: a field the row lacks; NULL or text where a number must be. A NULL text reads as empty
// ("not given").
class RowFields {
 public:
  RowFields(const mysqlpp::StoreQueryResult& result, std::size_t row, const std::string& statement)
      : result_(result), row_(row), statement_(statement) {}

  // For a number the run does not use: NULL leaves the value as it is ("not given").
  static constexpr bool kNullIsNotGiven = true;

  bool Text(const std::string& field, std::string& value) const;
  bool Int(const std::string& field, int& value, bool nullIsNotGiven = false) const;
  bool Real(const std::string& field, double& value, bool nullIsNotGiven = false) const;
  // A number that single precision holds (a larger one would turn into infinity).
  bool Single(const std::string& field, float& value) const;

 private:
  // The field's text; false after the message when the row has no such field.
  bool Find(const std::string& field, std::optional<std::string>& text) const;
  bool NoNumber(const std::string& field, const std::optional<std::string>& text,
                const char* kind) const;

  const mysqlpp::StoreQueryResult& result_;
  std::size_t row_;
  const std::string& statement_;
};

// Every operation reports a server error by its status result and a message on standard error;
// no caller sees the wrapper's exception.
class CDBObject {
 public:
  explicit CDBObject(const quav::DbCredentials& credentials);
  CDBObject(const CDBObject&) = delete;
  CDBObject& operator=(const CDBObject&) = delete;

  // 0 on success, 1 after its message.
  int Connect(const std::string& name);
  // Runs a select and stores its rows in Result(); false after a message.
  bool RunQuery(const std::string& statement);
  // Runs a select whose rows are read one at a time from `rows` (memory flat in the number of
  // rows); false after RunQuery's message. The connection runs nothing else until the rows are
  // read or `rows` is gone.
  bool StreamQuery(const std::string& statement, mysqlpp::UseQueryResult& rows);
  // A statement without result; an existing index ("Duplicate key name") is a warning and true,
  // or with `quietIfIndexExists` only true (for the indexes of the program's own speed).
  bool Execute(const std::string& statement, bool quietIfIndexExists = false);
  // Adds index `index` to `table` by `statement` unless the table has an index of that name,
  // which is looked up first and left alone: it gives Execute's warning of an existing index, or
  // with `quietIfExists` none. An index the user may not add is a warning and true: the run goes
  // on without it, more slowly; so is one that gives up waiting for a lock on a table another
  // session is reading. False after the message of any other failure.
  bool AddIndex(const std::string& table, const std::string& index, const std::string& statement,
                bool quietIfExists = false);
  // Exactly one row: `value` becomes the field's text (empty for NULL).
  bool GetOneValue(const std::string& statement, std::string& value, const std::string& field);
  // Exactly one row whose field holds an integer.
  bool GetOneInt(const std::string& statement, int& value, const std::string& field);

  // Whether the session reads a backslash in a quoted text as an escape (its sql_mode lacks
  // NO_BACKSLASH_ESCAPES), as read when it connected.
  bool BackslashEscapes() const { return backslashEscapes_; }

  // Appends `text` as a quoted literal escaped by this connection's client library.
  void Quote(std::string& out, std::string_view text);
  std::string Quoted(std::string_view text);
  SqlQuoter Quoter();

  const std::string& databaseName() const { return databaseName_; }
  const mysqlpp::StoreQueryResult& Result() const { return result_; }
  mysqlpp::Connection& Connection() { return connection_; }

 protected:
  // Runs a statement without result on a connection that must have been made; raises the
  // wrapper's exception.
  void Exec(const std::string& statement);

  mysqlpp::Connection connection_{true};
  mysqlpp::Query query_;
  std::string databaseName_;
  mysqlpp::StoreQueryResult result_;

 private:
  // Runs `run` (a select on query_) with RunQuery's messages for a lost connection and a
  // failed statement.
  template <typename Run>
  bool Send(const std::string& statement, Run run);
  // The message of a failed statement; true (a warning) for an index that exists.
  static bool StatementFailed(const mysqlpp::Exception& error, const std::string& statement,
                              bool quietIfIndexExists);
  // Runs a one-row select; on success the row is Result()[0].
  bool GetOneRow(const std::string& statement, const char* notConnected, const char* noRow,
                 const char* manyRows);

  const quav::DbCredentials& credentials_;
  bool backslashEscapes_ = true;
};

class DBWriteObject : public CDBObject {
 public:
  DBWriteObject(const quav::DbCredentials& credentials, bool isOutputDatabase)
      : CDBObject(credentials), isOutputDatabase_(isOutputDatabase) {}

  // Drops every table of `names` that exists, in one statement: the server takes the locks of all
  // of them before it drops any, so a table another session holds leaves every one as it was.
  // False after Execute's message.
  bool DropTables(const std::vector<std::string>& names);
  // Drops the table when it exists and creates it anew.
  bool CreateTable(const std::string& name, const std::string& createSql);
  // 0 on success, 1 after Execute's message.
  int InsertRow(const std::string& statement);
  // "update <table> set <column> = <value> where <keyColumn>=<keyValue>", both values placed
  // as given (the run passes now() and 1). 0, or 1 after its message.
  int Update(const std::string& table, const std::string& keyColumn, const std::string& keyValue,
             const std::string& column, const std::string& value);
  // Recreates the `control` table and stores every key=value line of the file in it.
  bool LoadControlFile(const std::string& fileName, CTableDef& control);

 private:
  bool isOutputDatabase_;
};

}  // namespace verdance
