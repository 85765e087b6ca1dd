// Fields of stored result rows as the run object reads them.
#include "result_fields.h"

#include <mysql++/mysql++.h>

#include <cctype>
#include <climits>

#include "lock_wait.h"

namespace quav {

int int_of(const mysqlpp::String& field, const char* column) {
  return int_of(field_text(field), column);
}

// integer_field raises for NULL or text; the range check then narrows, so 3000000000 raises
// FieldError naming the column and the value rather than wrapping.
int int_of(FieldText field, const char* column) {
  const long long value = integer_field(field, column);
  if (value < INT_MIN || value > INT_MAX) {
    throw FieldError(std::string(column) + " holds a number out of range (" +
                     std::to_string(value) + ")");
  }
  return static_cast<int>(value);
}

double real_of(const mysqlpp::String& field, const char* column) {
  return real_field(field_text(field), column);
}

std::string text_of(const mysqlpp::String& field) {
  // NULL reads as empty, so a caller cannot tell a NULL from an empty text.
  if (field.is_null()) return "";
  return std::string(field.data(), field.length());
}

void execute(mysqlpp::Connection& conn, const std::string& statement) {
  exec_statement(conn, statement);
}

std::string gender_key(std::string_view text) {
  std::string key(text);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  // "m  " becomes "M"; the cast to unsigned char keeps toupper defined for bytes above 127.
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace quav
