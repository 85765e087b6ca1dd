// Reading the fields of the ingestion run's input rows as numbers and texts.
#pragma once

#include <mysql++/mysql++.h>
#include <string>

namespace quav {

// A field that must hold a number: NULL raises the wrapper's conversion exception, as text that is
// not a number does (the wrapper itself would read NULL as the text "NULL").
template <typename T>
T field_number(const mysqlpp::String& field) {
  if (field.is_null()) throw mysqlpp::BadConversion("a NULL value where a number is needed");
  return field.conv(T());
}

// A toxicity value that may be absent: NULL counts as 0, "no such value", which every test on a
// benchmark (greater than 0, not 0, equal to 1) reads as missing.
template <typename T>
T field_number_or_zero(const mysqlpp::String& field) {
  return field.is_null() ? T() : field.conv(T());
}

// A text field; NULL reads as the empty text.
inline std::string field_string(const mysqlpp::String& field) {
  return field.is_null() ? std::string() : std::string(field.data(), field.length());
}

}  // namespace quav
