// The rows of a metric table, written while the calculator reads its source: by bulk execution of
// one prepared insert where the server offers it, else in multi-row statements.
#pragma once

#include <mysql++/mysql++.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bulk_insert.h"
#include "metric_table.h"
#include "output_rows.h"
#include "value_records.h"

namespace quav {

class MetricsGenerator;

// The key of a row as a calculator knows it: the columns of a table's key that name the row's
// group (residency period, year, home sector, source group or geography level, source type,
// gender, race, chemical entry), which MetricRows::key writes in the table's own order. What a
// table's key names must be given here.
struct RowKey {
  const ResidencyPeriod* period = nullptr;  // RP_percentile, agebin_num
  int year = 0;                             // year_num
  long long hsect = -1;                     // hsect; -1: none given
  // StudyAreaID, FacilityID, SourceTypeID; or the Pondrel state_id, county_id, urban_rural_id.
  // -1: none given.
  int group[3] = {-1, -1, -1};
  int source_type = -1;                 // the SourceTypeID of the Pondrel tables; -1: none given
  const std::string* gender = nullptr;  // gender, the code as the run names it
  int race = 0;                         // RaceID
  int chemical = 0;                     // chemical_num
  int chemical_group = 0;               // woe_id (cancer) or organ_num (noncancer)

  void set_group(const SourceGroup& g) {
    group[0] = g.study_area_id();
    group[1] = g.facility_id();
    group[2] = g.source_type_id();
  }
};

// A real as the statements write it (six significant digits, "%g") and the server reads it back:
// the number the stored value is rounded from. std::domain_error for NaN or infinity.
double as_written(double value);

// The rows of one metric table, in the order they are added. Where the server offers bulk
// execution (MariaDB), they go by one prepared insert on a connection of their own: the server
// parses no SQL text per row, and it stores one block while the calculator computes the next, so
// that a table of 10^6 - 10^7 rows costs about what the server's own insert ... select of them
// would. Otherwise (a MySQL server, or no second connection to be had) they go in multi-row
// insert statements on the connection given, as the tuples "(1, 2.5, 'M')". The table receives
// the same rows either way: a real is stored from its six significant digits, as the statements
// write it. Each value of a row names its column: the values come in the table's order, each of
// its column's kind, so that a value given to another column (two integers swapped, say), a value
// of another kind, or a row of more or fewer values raises std::logic_error. A failed write is
// noted and raises the wrapper's exception (BadQuery with the server's text, a statement that
// waited named); the rows before the refused one are written.
// Memory: two blocks of rows (8192 each) on the bulk path, one statement's on the other.
class MetricRows : public PendingRows {
 public:
  enum class Sending {
    kBulkWhereOffered,  // bulk execution where the server offers it, statements otherwise
    kStatements,        // multi-row insert statements on any server
  };

  // `table` exists by the first row. Nothing is opened before it. The statements go on `conn`
  // (the bulk execution on a connection of its own to the same database).
  MetricRows(MetricsGenerator& run, mysqlpp::Connection& conn, MetricTable table,
             Sending sending = Sending::kBulkWhereOffered);

  // The values of one row, each with the name of its column (as the create statement writes it,
  // back-quotes aside), in column order, then end_row(), which adds the row. A real that is not a
  // finite number raises std::domain_error; the values of a row not ended are dropped.
  void integer(std::string_view column, long long value);
  void real(std::string_view column, double value);
  void text(std::string_view column, std::string_view value);
  // The values of the key columns that follow, up to the first column that is not one, from
  // `key`; std::logic_error when the key lacks one of them.
  void key(const RowKey& key);
  void end_row();
  // Whether the table has the column (back-quotes aside).
  bool has_column(std::string_view column) const;

  // Sends the rows that wait and, on the bulk path, waits until the server has stored them.
  void flush() override;
  bool failed() const override;
  // After the first row: whether the rows go by bulk execution.
  bool by_bulk() const { return bulk_ != nullptr; }

 private:
  // A value of the row being added; a text is its place in `row_text_`.
  struct Value {
    long long integer;
    double real;
    std::size_t text_start;
    std::size_t text_size;
  };

  // What a key column of the table holds.
  enum class KeyPart {
    kNone,
    kPercentile,
    kAgeBin,
    kYear,
    kSector,
    kGroup0,
    kGroup1,
    kGroup2,
    kSourceType,
    kGender,
    kRace,
    kChemical,
    kChemicalGroup
  };

  void open();
  // Before a value of `kind` for `column` is added.
  void check(std::string_view column, ValueKind kind);
  void add_key_part(KeyPart part, const RowKey& key);
  [[noreturn]] void fail(const std::exception& e);

  MetricsGenerator& run_;
  mysqlpp::Connection& metrics_;
  MetricTable table_;
  std::vector<std::string> names_;  // of the columns, back-quotes aside
  std::vector<KeyPart> key_parts_;  // of the columns
  Sending sending_;
  std::vector<Value> row_;
  std::string row_text_;
  std::unique_ptr<BulkInsert> bulk_;
  // The statement path.
  std::unique_ptr<OutputRows> statements_;
  std::string tuple_;
  bool failed_ = false;
};

}  // namespace quav
