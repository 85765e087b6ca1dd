// Result fields turned into the numbers and SQL literals of the statements that copy them.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mysqlpp {
class Connection;
class String;
}  // namespace mysqlpp

namespace quav {

// A field that must hold a number and holds none (NULL or text); the text names the column.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A field's text as the server sent it, or nullopt for NULL.
using FieldText = std::optional<std::string_view>;

FieldText field_text(const mysqlpp::String& field);
inline FieldText field_text(const char* data, unsigned long length) {
  return data == nullptr ? FieldText() : FieldText(std::string_view(data, length));
}

// The whole text as a decimal integer or a finite real; nullopt when it is not one.
std::optional<long long> parse_integer(std::string_view text);
std::optional<double> parse_real(std::string_view text);

// The field as a number; raises FieldError naming `column` when it holds none.
long long integer_field(FieldText field, const char* column);
double real_field(FieldText field, const char* column);

// Appends an integer in decimal.
void append_integer(std::string& out, long long value);

// Appends a finite real in the shortest form that reads back as the same double.
void append_real(std::string& out, double value);

// Literals of a copied field: NULL for NULL; otherwise the integer in decimal, the real in the
// shortest form that reads back as the same double, or the text quoted and escaped by `conn`.
// The number forms raise FieldError for text that is not a number.
std::string integer_literal(FieldText field, const char* column, bool nullable);
std::string real_literal(FieldText field, const char* column);
std::string text_literal(mysqlpp::Connection& conn, FieldText field);

}  // namespace quav
