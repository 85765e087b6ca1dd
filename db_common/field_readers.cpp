// Result fields turned into the numbers and SQL literals of the statements that copy them.
#include "field_readers.h"

#include <charconv>
#include <cmath>
#include <mysql++/mysql++.h>

#include "sql_text.h"

namespace quav {

namespace {

// Field texts shown in a message are cut to this many characters.
constexpr std::size_t kShownText = 40;

// Builds the message FieldError carries: the column, then NULL or the field's text quoted and cut
// to 40 characters, for example "FacilityID holds no number (NULL)". Being [[noreturn]] lets
// integer_field and real_field end without a return.
[[noreturn]] void no_number(FieldText field, const char* column) {
  std::string what = std::string(column) + " holds no number (";
  if (!field) {
    what += "NULL";
  } else {
    what += "'" + std::string(field->substr(0, kShownText)) + "'";
  }
  throw FieldError(what + ")");
}

}  // namespace

FieldText field_text(const mysqlpp::String& field) {
  if (field.is_null()) return std::nullopt;
  return std::string_view(field.data(), field.length());
}

// std::from_chars takes no leading blank or '+', so " 1" fails. ptr != end refuses trailing text
// such as "12abc". A value past long long, such as "99999999999999999999", gives an out-of-range
// error and so nullopt.
std::optional<long long> parse_integer(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// from_chars parses "nan" and "inf", which only the isfinite test refuses. "1e999" overflows and
// fails on its error code.
std::optional<double> parse_real(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty() || !std::isfinite(value)) return std::nullopt;
  return value;
}

long long integer_field(FieldText field, const char* column) {
  if (field) {
    if (const auto value = parse_integer(*field)) return *value;
  }
  no_number(field, column);
}

double real_field(FieldText field, const char* column) {
  if (field) {
    if (const auto value = parse_real(*field)) return *value;
  }
  no_number(field, column);
}

// The longest long long, -9223372036854775808, takes 20 characters, so 24 always holds the result.
void append_integer(std::string& out, long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// to_chars with no format writes the shortest text that reads back as the same double. The longest
// such text, such as -2.2250738585072014e-308, takes 24 characters.
void append_real(std::string& out, double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// NULL becomes "NULL" only when `nullable` is set. Otherwise integer_field raises FieldError
// naming the column.
std::string integer_literal(FieldText field, const char* column, bool nullable) {
  if (!field && nullable) return "NULL";
  std::string out;
  append_integer(out, integer_field(field, column));
  return out;
}

// NULL is always kept as "NULL". Text such as "38.123456789" reads to a double and prints back as
// the same digits.
std::string real_literal(FieldText field, const char* column) {
  if (!field) return "NULL";
  std::string out;
  append_real(out, real_field(field, column));
  return out;
}

// The view is copied into a std::string for sql_quote, whose escaping follows the connection.
std::string text_literal(mysqlpp::Connection& conn, FieldText field) {
  if (!field) return "NULL";
  return sql_quote(conn, std::string(*field));
}

}  // namespace quav
