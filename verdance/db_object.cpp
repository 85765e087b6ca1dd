// Verdance's handles on the databases: CDBObject reads (selects, statements without result, one
// value), DBWriteObject adds what the run writes into the ER output database.
#include "db_object.h"

#include <mysqld_error.h>
#include <strings.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>

#include "control_file.h"
#include "field_readers.h"
#include "lock_wait.h"
#include "sql_text.h"
#include "trace.h"

namespace verdance {

namespace {

// MariaDB's error number for an index name that the table already has.
constexpr int kDuplicateKeyName = 1061;

// Checks the server's error number when the exception carries one; otherwise it matches the first
// 18 characters of the message, the length of "Duplicate key name", without regard to case.
bool IsExistingIndex(const mysqlpp::Exception& error) {
  const auto* bad = dynamic_cast<const mysqlpp::BadQuery*>(&error);
  if (bad != nullptr && bad->errnum() == kDuplicateKeyName) return true;
  return strncasecmp(error.what(), "Duplicate key name", 18) == 0;
}

// A statement the user may not run here: no such privilege, or a server or table that is read
// only.
bool IsDenied(const mysqlpp::Exception& error) {
  // Only a BadQuery carries a server error number; any other exception is never taken as a
  // refusal.
  const auto* bad = dynamic_cast<const mysqlpp::BadQuery*>(&error);
  if (bad == nullptr) return false;
  switch (bad->errnum()) {
    case ER_DBACCESS_DENIED_ERROR:
    case ER_TABLEACCESS_DENIED_ERROR:
    case ER_SPECIFIC_ACCESS_DENIED_ERROR:
    case ER_OPTION_PREVENTS_STATEMENT:
    case ER_OPEN_AS_READONLY:
    case ER_READ_ONLY_MODE:
      return true;
    default:
      return false;
  }
}

// A statement that gave up waiting for a lock another session holds on its table (a user reading
// it in an open transaction).
bool IsLockWait(const mysqlpp::Exception& error) {
  const auto* bad = dynamic_cast<const mysqlpp::BadQuery*>(&error);
  return bad != nullptr && quav::lock_wait_timed_out(bad->errnum());
}

// Printed both for a server error and for an index that AddIndex finds itself; either way the run
// continues.
void ExistingIndexWarning(const std::string& serverText) {
  std::cerr << "Warning: Duplicate key name. \n"
            << serverText << "\nProgram proceeding" << std::endl;
}

}  // namespace

// Searches linearly and without regard to case, and the first match wins. It returns -1 when no
// column has the name, so callers must check for a negative result before using it.
int FieldIndex(const mysqlpp::ResultBase& result, const std::string& name) {
  for (std::size_t i = 0; i < result.num_fields(); ++i) {
    if (strcasecmp(result.field_name(static_cast<int>(i)).c_str(), name.c_str()) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A NULL field becomes nullopt, which is distinct from an empty text. The copy uses the field's
// length, so embedded zero bytes are kept; index must be within the row.
std::optional<std::string> FieldText(const mysqlpp::Row& row, int index) {
  const mysqlpp::String& field = row[static_cast<mysqlpp::Row::size_type>(index)];
  if (field.is_null()) return std::nullopt;
  return std::string(field.data(), field.length());
}

// ---------------------------------------------------------------------------------------------
// RowFields

bool RowFields::Find(const std::string& field, std::optional<std::string>& text) const {
  // When the column is missing, text is left untouched and false is returned after the message.
  const int index = FieldIndex(result_, field);
  if (index < 0) {
    std::cerr << "Error: Field " << field
              << " not in returned record; Unknown field name: " << field << std::endl;
    return false;
  }
  text = FieldText(result_[row_], index);
  return true;
}

// Always returns false, so callers can return its result directly; a NULL is shown as NULL and a
// text in quotes.
bool RowFields::NoNumber(const std::string& field, const std::optional<std::string>& text,
                         const char* kind) const {
  std::cerr << "Error: Field " << field << " holds no " << kind << " ("
            << (text ? "'" + *text + "'" : std::string("NULL")) << ") in the row of query '"
            << statement_ << "'" << std::endl;
  return false;
}

bool RowFields::Text(const std::string& field, std::string& value) const {
  std::optional<std::string> text;
  if (!Find(field, text)) return false;
  // NULL is read as an empty text, so callers cannot tell NULL from ''.
  value = text.value_or("");
  return true;
}

bool RowFields::Int(const std::string& field, int& value, bool nullIsNotGiven) const {
  std::optional<std::string> text;
  if (!Find(field, text)) return false;
  // With nullIsNotGiven, a NULL leaves value as it was and counts as success; otherwise a NULL is
  // reported as no integer.
  if (!text && nullIsNotGiven) return true;
  const auto number = text ? quav::parse_integer(*text) : std::nullopt;
  // The parsed number is range-checked against 32 bits, so "3000000000" is refused as no integer
  // rather than wrapped.
  if (!number || *number < INT32_MIN || *number > INT32_MAX) {
    return NoNumber(field, text, "integer");
  }
  value = static_cast<int>(*number);
  return true;
}

bool RowFields::Real(const std::string& field, double& value, bool nullIsNotGiven) const {
  std::optional<std::string> text;
  if (!Find(field, text)) return false;
  // A NULL follows the same rule as in Int: untouched and accepted with nullIsNotGiven, an error
  // without it.
  if (!text && nullIsNotGiven) return true;
  const auto number = text ? quav::parse_real(*text) : std::nullopt;
  if (!number) return NoNumber(field, text, "number");
  value = *number;
  return true;
}

// A NULL is always an error here. A double beyond float's range, such as 1e39, becomes infinite
// after the cast and is refused.
bool RowFields::Single(const std::string& field, float& value) const {
  std::optional<std::string> text;
  if (!Find(field, text)) return false;
  const auto number = text ? quav::parse_real(*text) : std::nullopt;
  if (!number || !std::isfinite(static_cast<float>(*number))) {
    return NoNumber(field, text, "single-precision number");
  }
  value = static_cast<float>(*number);
  return true;
}

// ---------------------------------------------------------------------------------------------
// CDBObject

CDBObject::CDBObject(const quav::DbCredentials& credentials)
    : query_(connection_.query()), credentials_(credentials) {}

// Only mysqlpp exceptions are caught and reported with the statement and the server's text; any
// other exception passes to the caller.
template <typename Run>
bool CDBObject::Send(const std::string& statement, Run run) {
  if (!connection_.connected()) {
    std::cerr << "CDBObject:  No longer connected to database!" << std::endl;
    return false;
  }
  try {
    // Clears the text left in the shared query object, so each statement starts on an empty query.
    query_.reset();
    run();
    return true;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error:  Error executing query '" << statement << "'\n" << e.what() << std::endl;
    return false;
  }
}

// Returns 0 on success and 1 on failure, not a bool. databaseName_ is set before trying, so later
// warnings name this database.
int CDBObject::Connect(const std::string& name) {
  databaseName_ = name;
  try {
    quav::connect_to(connection_, credentials_, name);
    // Quoted texts that the run reads are read as this session reads them.
    query_.reset();
    // Commas are put around the mode list so only a whole item matches. For example,
    // "STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES" turns escapes off; a missing or NULL answer
    // leaves escapes on.
    const mysqlpp::StoreQueryResult mode = query_.store("select @@session.sql_mode");
    const auto text = mode.num_rows() == 1 ? FieldText(mode[0], 0) : std::nullopt;
    backslashEscapes_ =
        !text || ("," + *text + ",").find(",NO_BACKSLASH_ESCAPES,") == std::string::npos;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error:  Error opening database " << name << "; ; " << e.what() << std::endl;
    return 1;
  }
  // A connection that threw and one that simply did not connect both give 1.
  if (!connection_.connected()) {
    std::cerr << "CDBObject:  Connection to database " << name << " failed" << std::endl;
    return 1;
  }
  Trace("CDBObject:  Connection to database " + name + " succeeded");
  std::cerr << "Connection to database " << name << " succeeded. " << std::endl;
  return 0;
}

bool CDBObject::RunQuery(const std::string& statement) {
  // Replaces result_ with the whole stored result, so any reading of an earlier result must be
  // finished before the next call.
  return Send(statement, [&] { result_ = quav::store_statement(query_, statement); });
}

// The rows stream into the caller's object and are not kept in result_.
bool CDBObject::StreamQuery(const std::string& statement, mysqlpp::UseQueryResult& rows) {
  return Send(statement, [&] { rows = quav::use_statement(query_, statement); });
}

// Throws on failure; each caller catches and reports in its own way.
void CDBObject::Exec(const std::string& statement) {
  // A statement over a connection that was never made would crash the client library.
  quav::require_connected(connection_);
  query_.reset();
  quav::exec_statement(query_, statement);
}

bool CDBObject::Execute(const std::string& statement, bool quietIfIndexExists) {
  try {
    Exec(statement);
    return true;
  } catch (const mysqlpp::Exception& e) {
    return StatementFailed(e, statement, quietIfIndexExists);
  }
}

// Returns true for an index name that already exists, with a warning unless quiet, so callers
// treat it as done; any other error is reported and gives false.
bool CDBObject::StatementFailed(const mysqlpp::Exception& error, const std::string& statement,
                                bool quietIfIndexExists) {
  if (IsExistingIndex(error)) {
    if (!quietIfIndexExists) ExistingIndexWarning(error.what());
    return true;
  }
  std::cerr << "CDBObject:  " << statement << " failed.\n" << error.what() << std::endl;
  return false;
}

bool CDBObject::AddIndex(const std::string& table, const std::string& index,
                         const std::string& statement, bool quietIfExists) {
  // The existing indexes are looked up first, so a present index is reported without sending the
  // statement. This overwrites result_.
  if (!RunQuery("show index from " + table)) return false;
  const int name = FieldIndex(result_, "Key_name");
  // When the answer has no Key_name column, no name can match and the statement is sent.
  for (std::size_t i = 0; name >= 0 && i < result_.num_rows(); ++i) {
    const auto key = FieldText(result_[i], name);
    // Index names are compared without regard to case, as the server compares them.
    if (!key || strcasecmp(key->c_str(), index.c_str()) != 0) continue;
    if (!quietIfExists) ExistingIndexWarning("Duplicate key name '" + *key + "'");
    return true;
  }
  try {
    Exec(statement);
    return true;
  } catch (const mysqlpp::Exception& e) {
    // The index only speeds the run up: one the user may not add, or one that waits in vain for
    // a table another session is reading, is done without.
    if (!IsDenied(e) && !IsLockWait(e)) return StatementFailed(e, statement, quietIfExists);
    std::cerr << "Warning: The index " << index << " could not be added to " << table << " of "
              << databaseName_ << "; the run goes on without it, more slowly.\n"
              << e.what() << std::endl;
    return true;
  }
}

// Exactly one row is required; 0 rows prints noRow and more than one prints manyRows, each
// followed by the statement. The messages are passed in because the two callers word them
// differently.
bool CDBObject::GetOneRow(const std::string& statement, const char* notConnected, const char* noRow,
                          const char* manyRows) {
  if (!connection_.connected()) {
    std::cerr << notConnected << std::endl;
    return false;
  }
  if (!RunQuery(statement)) return false;
  if (result_.num_rows() != 1) {
    std::cerr << (result_.num_rows() == 0 ? noRow : manyRows) << "\nQuery: '" << statement << "'"
              << std::endl;
    return false;
  }
  return true;
}

bool CDBObject::GetOneValue(const std::string& statement, std::string& value,
                            const std::string& field) {
  std::string text;
  // The text is read into a local first, so value is left unchanged on any failure.
  if (!GetOneRow(statement, "CDBObject:  No longer connected to database!",
                 "Error:  No rows returned from query when 1 expected.",
                 "Error:  Multiple rows returned when only 1 expected.") ||
      !RowFields(result_, 0, statement).Text(field, text)) {
    return false;
  }
  value = std::move(text);
  return true;
}

bool CDBObject::GetOneInt(const std::string& statement, int& value, const std::string& field) {
  return GetOneRow(statement, "Error:  No longer connected to database!",
                   "Error:  No rows returned from query when 1 was expected.",
                   "Error:  Multiple rows returned when only 1 was expected.") &&
         RowFields(result_, 0, statement).Int(field, value);
}

// Appends to out rather than replacing it, quoting through the open connection.
void CDBObject::Quote(std::string& out, std::string_view text) {
  quav::append_sql_quote(connection_, out, text);
}

std::string CDBObject::Quoted(std::string_view text) {
  std::string out;
  Quote(out, text);
  return out;
}

// The returned function captures this, so it must not be used after this object is gone.
SqlQuoter CDBObject::Quoter() {
  return [this](std::string& out, std::string_view text) { Quote(out, text); };
}

// ---------------------------------------------------------------------------------------------
// DBWriteObject

bool DBWriteObject::DropTables(const std::vector<std::string>& names) {
  // All names go into one statement, joined by ", ".
  std::string statement = "drop table if exists ";
  for (std::size_t i = 0; i < names.size(); ++i) statement += (i > 0 ? ", " : "") + names[i];
  return Execute(statement);
}

// The old table is dropped first, so a table from an earlier run is replaced; if the drop fails,
// the create is not tried.
bool DBWriteObject::CreateTable(const std::string& name, const std::string& createSql) {
  if (!Execute("drop table if exists " + name)) return false;
  return Execute(createSql);
}

int DBWriteObject::InsertRow(const std::string& statement) { return Execute(statement) ? 0 : 1; }

// The parts are joined into the statement as given, so keyValue and value must already be quoted
// or be SQL expressions. The failure message speaks of time stamping whatever column is updated.
int DBWriteObject::Update(const std::string& table, const std::string& keyColumn,
                          const std::string& keyValue, const std::string& column,
                          const std::string& value) {
  try {
    Exec("update " + table + " set " + column + " = " + value + " where " + keyColumn + "=" +
         keyValue);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error time stamping ending time on output database. " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

// The table is recreated before the file is opened, so a file that cannot be opened leaves an
// empty table behind.
bool DBWriteObject::LoadControlFile(const std::string& fileName, CTableDef& control) {
  Trace("DBWriteObject:  Reading " + fileName);
  if (!connection_.connected()) {
    std::cerr << "Error: Attempted to load control file without being connected to database."
              << std::endl;
    return false;
  }
  if (!isOutputDatabase_) {
    std::cerr << "Error: Attempted to write control file to database other than ER output "
                 "database."
              << std::endl;
    return false;
  }
  if (!CreateTable(control.name, control.CreateSql())) return false;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    std::cerr << "Error: Could not open control file " << fileName
              << " for loading into output database(s)." << std::endl;
    return false;
  }
  const SqlQuoter quote = Quoter();
  std::string line;
  // first limits byte-order-mark removal to the first line; a mark further on stays part of the
  // data. The CR is removed so CR LF files give the same keys and values.
  for (bool first = true; std::getline(in, line); first = false) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) quav::drop_byte_order_mark(line);
    quav::ControlEntry entry;
    // Lines that parse_control_line does not take, such as comments, are not inserted.
    if (!quav::parse_control_line(line, entry)) continue;
    // The same table definition is reused, with its two columns set anew before each insert is
    // built.
    control.SetColumn("control_info", entry.key);
    control.SetColumn("control_value", entry.value);
    if (InsertRow(control.InsertSql(quote)) != 0) {
      std::cerr << "Error inserting rows into Control." << std::endl;
      return false;
    }
  }
  // getline also stops at end of file; only bad() marks a failed read.
  if (in.bad()) {
    std::cerr << "Error: Could not read control file " << fileName << "." << std::endl;
    return false;
  }
  return true;
}

}  // namespace verdance
