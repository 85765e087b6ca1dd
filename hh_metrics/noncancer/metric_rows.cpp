// Rows of a noncancer metric table by bulk execution or in multi-row statements.
#include "metric_rows.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "connection_facts.h"
#include "field_readers.h"
#include "metrics_generator.h"
#include "sql_text.h"

namespace quav::noncancer {

// Rejects NaN and infinities, then rounds to six significant digits by printing and parsing back,
// so 0.123456789 becomes 0.123457 and both sending paths carry the same number.
double as_written(double value) {
  if (!std::isfinite(value)) throw std::domain_error("a value that is not a finite number");
  // The form of sql_real, "%g" (six significant digits), read back as the server reads it.
  char text[32];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  double read = 0.0;
  std::from_chars(text, written.ptr, read);
  return read;
}

// Nothing is opened here; the first end_row chooses the path, so a table that gets no rows never
// opens a second connection or a statement.
MetricRows::MetricRows(MetricsGenerator& run, mysqlpp::Connection& metrics, std::string table,
                       std::vector<Column> columns, Sending sending)
    : run_(run),
      metrics_(metrics),
      table_(std::move(table)),
      columns_(std::move(columns)),
      sending_(sending) {}

// A bulk insert is kept only if it is asked for and offered. Otherwise the multi-row statements on
// the run's connection are used, with a head such as "insert into t (a, b) values ".
void MetricRows::open() {
  if (sending_ == Sending::kBulkWhereOffered) {
    try {
      auto bulk = std::make_unique<BulkInsert>(run_.credentials(), attached_database(metrics_),
                                               table_, columns_);
      if (bulk->bulk_offered()) {
        bulk_ = std::move(bulk);
        return;
      }
    } catch (const std::exception&) {
      // No second connection, or no insert prepared on it: the statements on the run's
      // connection write the rows, and report what stops them.
    }
  }
  std::string head = "insert into " + table_ + " (";
  for (std::size_t i = 0; i < columns_.size(); ++i) head += (i > 0 ? ", " : "") + columns_[i].name;
  statements_ = std::make_unique<OutputRows>(metrics_, head + ") values ");
}

void MetricRows::integer(long long value) { row_.push_back({value, 0.0, 0, 0}); }

// A refused value clears the partial row before the exception leaves, so the next row does not
// inherit its earlier values.
void MetricRows::real(double value) {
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

// Every text of a row shares row_text_; the value keeps only its offset and length, which end_row
// cuts back out.
void MetricRows::text(std::string_view value) {
  row_.push_back({0, 0.0, row_text_.size(), value.size()});
  row_text_.append(value);
}

// Values must match the columns one for one and in order, since each is sent by the kind of the
// column at its position.
void MetricRows::end_row() {
  if (row_.size() != columns_.size()) {
    throw std::logic_error("a row of " + table_ + " with " + std::to_string(row_.size()) +
                           " values for " + std::to_string(columns_.size()) + " columns");
  }
  if (!bulk_ && !statements_) open();
  const std::string_view texts = row_text_;
  if (bulk_) {
    for (std::size_t i = 0; i < row_.size(); ++i) {
      const Value& v = row_[i];
      switch (columns_[i].kind) {
        case Kind::kInteger:
          bulk_->add_integer(v.integer);
          break;
        case Kind::kReal:
          bulk_->add_real(v.real);
          break;
        case Kind::kText:
          bulk_->add_text(texts.substr(v.text_start, v.text_size));
          break;
      }
    }
    // The row is cleared before the bulk end_row so that a failure there does not leave it to be
    // sent again.
    row_.clear();
    row_text_.clear();
    try {
      bulk_->end_row();
    } catch (const BulkInsertError& e) {
      fail(e);
    }
    return;
  }
  // Builds one tuple, such as (3, 0.123457, 'F'), that OutputRows adds to its pending statement.
  tuple_ = "(";
  for (std::size_t i = 0; i < row_.size(); ++i) {
    const Value& v = row_[i];
    if (i > 0) tuple_ += ", ";
    switch (columns_[i].kind) {
      case Kind::kInteger:
        append_integer(tuple_, v.integer);
        break;
      case Kind::kReal:
        // Printing the six significant digits read back gives them again.
        tuple_ += sql_real(v.real);
        break;
      case Kind::kText:
        append_sql_quote(metrics_, tuple_, texts.substr(v.text_start, v.text_size));
        break;
    }
  }
  tuple_ += ")";
  row_.clear();
  row_text_.clear();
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
  // With no row ever ended there is neither path, and nothing is written.
  if (statements_) statements_->flush();
}

bool MetricRows::failed() const { return failed_ || (statements_ && statements_->failed()); }

// failed_ stays set after the throw, so failed() still reports it. The bulk error's message
// travels on as a BadQuery.
void MetricRows::fail(const std::exception& e) {
  failed_ = true;
  throw mysqlpp::BadQuery(e.what());
}

}  // namespace quav::noncancer
