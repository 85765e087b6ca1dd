// Rows of a metric table by bulk execution or in multi-row statements.
#include "metric_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "connection_facts.h"
#include "field_readers.h"
#include "metrics_generator.h"
#include "sql_text.h"

namespace quav {

namespace {

// Names a kind for the mismatch messages of check; the final return covers a value outside the
// enumerators.
const char* kind_name(ValueKind kind) {
  switch (kind) {
    case ValueKind::kInteger:
      return "an integer";
    case ValueKind::kReal:
      return "a real";
    case ValueKind::kText:
      return "a text";
  }
  return "a value";
}

}  // namespace

// Six significant digits in general form, then parsed back: 1234567.0 is written "1.23457e+06" and
// read as 1234570, so the bulk path stores what the statement path would.
double as_written(double value) {
  if (!std::isfinite(value)) throw std::domain_error("a value that is not a finite number");
  // The form of sql_real, "%g" (six significant digits), read back as the server reads it.
  char text[32];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  double read = 0.0;
  // The 32-byte buffer holds any six-digit general form, exponent included.
  std::from_chars(text, written.ptr, read);
  return read;
}

MetricRows::MetricRows(MetricsGenerator& run, mysqlpp::Connection& conn, MetricTable table,
                       Sending sending)
    : run_(run), metrics_(conn), table_(std::move(table)), sending_(sending) {
  // Any column named state_id switches the layout, which decides below what SourceTypeID holds.
  bool geography = false;  // the Pondrel layout: its SourceTypeID is a column of its own
  for (const TableColumn& c : table_.columns()) {
    std::string name = c.name;
    // Back-quotes are stripped so the names compare with those the calculators pass.
    name.erase(std::remove(name.begin(), name.end(), '`'), name.end());
    geography = geography || name == "state_id";
    names_.push_back(name);
  }
  // A column's name decides the part of RowKey it takes; SourceTypeID is the third group id unless
  // the table has state_id.
  const std::pair<const char*, KeyPart> parts[] = {
      {"RP_percentile", KeyPart::kPercentile},
      {"agebin_num", KeyPart::kAgeBin},
      {"year_num", KeyPart::kYear},
      {"hsect", KeyPart::kSector},
      {"StudyAreaID", KeyPart::kGroup0},
      {"state_id", KeyPart::kGroup0},
      {"FacilityID", KeyPart::kGroup1},
      {"county_id", KeyPart::kGroup1},
      {"urban_rural_id", KeyPart::kGroup2},
      {"SourceTypeID", geography ? KeyPart::kSourceType : KeyPart::kGroup2},
      {"gender", KeyPart::kGender},
      {"RaceID", KeyPart::kRace},
      {"chemical_num", KeyPart::kChemical},
      {"woe_id", KeyPart::kChemicalGroup},
      {"organ_num", KeyPart::kChemicalGroup},
  };
  for (const std::string& name : names_) {
    KeyPart part = KeyPart::kNone;
    // A name not in the list stays kNone, which ends the run of columns key() writes.
    for (const auto& [column, p] : parts) {
      if (name == column) part = p;
    }
    key_parts_.push_back(part);
  }
}

// Called at the first end_row. The bulk insert is tried only when asked for; if the server does
// not offer it, or it throws, the rows go in statements on the run's connection.
void MetricRows::open() {
  if (sending_ == Sending::kBulkWhereOffered) {
    try {
      std::vector<BulkInsert::Column> columns;
      for (const TableColumn& c : table_.columns()) columns.push_back({c.name, c.kind});
      auto bulk = std::make_unique<BulkInsert>(run_.credentials(), attached_database(metrics_),
                                               table_.name(), std::move(columns));
      if (bulk->bulk_offered()) {
        bulk_ = std::move(bulk);
        return;
      }
    } catch (const std::exception&) {
      // No second connection, or no insert prepared on it: the statements on the run's
      // connection write the rows, and report what stops them.
    }
  }
  // OutputRows adds each tuple after this prefix.
  statements_ = std::make_unique<OutputRows>(
      metrics_, "insert into " + table_.name() + " (" + table_.column_list() + ") values ");
}

// The number of values so far is the index of the column this value fills.
void MetricRows::check(std::string_view column, ValueKind kind) {
  const std::vector<TableColumn>& columns = table_.columns();
  const std::size_t n = row_.size();
  // The key columns name themselves by the table's own text: the first test settles them.
  if (n < columns.size() &&
      ((column.data() == names_[n].data() && column.size() == names_[n].size()) ||
       names_[n] == column) &&
      columns[n].kind == kind) {
    return;
  }
  // Errors come in this order: too many values, another column's name, then a kind the column does
  // not take.
  const std::string place = "value " + std::to_string(n + 1) + " of a row of " + table_.name();
  if (n >= columns.size()) {
    throw std::logic_error(place + ", which has " + std::to_string(columns.size()) + " columns");
  }
  if (names_[n] != column) {
    throw std::logic_error(place + " is given for " + std::string(column) + ", where " +
                           table_.name() + " has " + names_[n]);
  }
  throw std::logic_error(place + " is " + kind_name(kind) + " for " + columns[n].name +
                         ", which takes " + kind_name(columns[n].kind));
}

// Only the integer member of the Value is meaningful; the others are zero.
void MetricRows::integer(std::string_view column, long long value) {
  check(column, ValueKind::kInteger);
  row_.push_back({value, 0.0, 0, 0});
}

void MetricRows::real(std::string_view column, double value) {
  check(column, ValueKind::kReal);
  double written = 0.0;
  try {
    written = as_written(value);
  } catch (const std::domain_error&) {
    row_.clear();
    row_text_.clear();
    throw;
  }
  row_.push_back({0, written, 0, 0});
}

void MetricRows::text(std::string_view column, std::string_view value) {
  check(column, ValueKind::kText);
  // A text is kept as an offset and length, not a view, because append may move row_text_.
  row_.push_back({0, 0.0, row_text_.size(), value.size()});
  row_text_.append(value);
}

// A linear search over the stripped names.
bool MetricRows::has_column(std::string_view column) const {
  return std::find(names_.begin(), names_.end(), column) != names_.end();
}

// From the current column on, while it is a key column: for (RP_percentile, agebin_num, gender,
// value) it writes three values and the caller adds value.
void MetricRows::key(const RowKey& key) {
  while (row_.size() < key_parts_.size() && key_parts_[row_.size()] != KeyPart::kNone) {
    add_key_part(key_parts_[row_.size()], key);
  }
}

void MetricRows::add_key_part(KeyPart part, const RowKey& key) {
  // The reference into names_ is passed on, which lets check's pointer test succeed.
  const std::string& column = names_[row_.size()];
  // Throws when the key lacks a part the table's key names.
  const auto given = [&](bool present) {
    if (!present) {
      throw std::logic_error("a row of " + table_.name() + " without its " + column);
    }
  };
  switch (part) {
    case KeyPart::kPercentile:
      given(key.period != nullptr);
      return text(column, key.period->percentile());
    case KeyPart::kAgeBin:
      given(key.period != nullptr);
      return integer(column, key.period->agebin_index);
    case KeyPart::kYear:
      return integer(column, key.year);
    case KeyPart::kSector:
      given(key.hsect >= 0);
      return integer(column, key.hsect);
    case KeyPart::kGroup0:
    case KeyPart::kGroup1:
    case KeyPart::kGroup2: {
      // kGroup0 to kGroup2 are consecutive, giving indexes 0 to 2 into key.group.
      const int id = key.group[static_cast<int>(part) - static_cast<int>(KeyPart::kGroup0)];
      given(id >= 0);
      return integer(column, id);
    }
    case KeyPart::kSourceType:
      given(key.source_type >= 0);
      return integer(column, key.source_type);
    case KeyPart::kGender:
      given(key.gender != nullptr);
      return text(column, *key.gender);
    // Race, year, chemical and chemical group have no "none given" value; their defaults are
    // written as they stand.
    case KeyPart::kRace:
      return integer(column, key.race);
    case KeyPart::kChemical:
      return integer(column, key.chemical);
    case KeyPart::kChemicalGroup:
      return integer(column, key.chemical_group);
    case KeyPart::kNone:
      break;
  }
  // Reached only for kNone, which key() never passes.
  throw std::logic_error("no key part for " + column + " of " + table_.name());
}

void MetricRows::end_row() {
  const std::vector<TableColumn>& columns = table_.columns();
  // A row of the wrong length is dropped before the throw, so it is not carried into the next row.
  if (row_.size() != columns.size()) {
    const std::size_t values = row_.size();
    row_.clear();
    row_text_.clear();
    throw std::logic_error("a row of " + table_.name() + " with " + std::to_string(values) +
                           " values for " + std::to_string(columns.size()) + " columns");
  }
  // Nothing is opened before the first complete row.
  if (!bulk_ && !statements_) open();
  // A view into row_text_, valid until the row is cleared below.
  const std::string_view texts = row_text_;
  if (bulk_) {
    for (std::size_t i = 0; i < row_.size(); ++i) {
      const Value& v = row_[i];
      switch (columns[i].kind) {
        case ValueKind::kInteger:
          bulk_->add_integer(v.integer);
          break;
        case ValueKind::kReal:
          bulk_->add_real(v.real);
          break;
        case ValueKind::kText:
          bulk_->add_text(texts.substr(v.text_start, v.text_size));
          break;
      }
    }
    // The row is cleared before the bulk end_row, which may send a block, so a failure leaves no
    // values behind.
    row_.clear();
    row_text_.clear();
    try {
      bulk_->end_row();
    } catch (const BulkInsertError& e) {
      fail(e);
    }
    return;
  }
  // tuple_ is a member buffer, so its capacity is kept from row to row.
  tuple_ = "(";
  for (std::size_t i = 0; i < row_.size(); ++i) {
    const Value& v = row_[i];
    if (i > 0) tuple_ += ", ";
    switch (columns[i].kind) {
      case ValueKind::kInteger:
        append_integer(tuple_, v.integer);
        break;
      case ValueKind::kReal:
        // Printing the six significant digits read back gives them again.
        tuple_ += sql_real(v.real);
        break;
      case ValueKind::kText:
        // The text is quoted through the connection, which escapes it for the server.
        append_sql_quote(metrics_, tuple_, texts.substr(v.text_start, v.text_size));
        break;
    }
  }
  tuple_ += ")";
  row_.clear();
  row_text_.clear();
  // OutputRows gathers the tuples into multi-row statements.
  statements_->add(tuple_);
}

void MetricRows::flush() {
  // A row not ended, one of whose values was refused, is dropped.
  row_.clear();
  row_text_.clear();
  if (bulk_) {
    try {
      bulk_->flush();
    } catch (const BulkInsertError& e) {
      fail(e);
    }
    return;
  }
  // When no row was ever ended, neither path is open and nothing is sent.
  if (statements_) statements_->flush();
}

// Covers bulk failures marked by fail and the statement path's own record of failure.
bool MetricRows::failed() const { return failed_ || (statements_ && statements_->failed()); }

// The bulk error is raised again as BadQuery with its text, so callers catching the wrapper's
// exceptions handle both paths alike.
void MetricRows::fail(const std::exception& e) {
  failed_ = true;
  throw mysqlpp::BadQuery(e.what());
}

}  // namespace quav
