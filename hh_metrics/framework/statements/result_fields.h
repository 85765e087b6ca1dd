// Fields of stored result rows as the run object reads them: numbers that must be numbers (a NULL
// or a text raises FieldError naming the column), and texts with NULL read as empty.
#pragma once

#include <string>
#include <string_view>

#include "field_readers.h"

namespace mysqlpp {
class Connection;
class String;
}  // namespace mysqlpp

namespace quav {

int int_of(const mysqlpp::String& field, const char* column);
// The same for a field of a streamed row (ResultStream).
int int_of(FieldText field, const char* column);
double real_of(const mysqlpp::String& field, const char* column);
std::string text_of(const mysqlpp::String& field);

// A gender code as the server compares it: without trailing blanks (a char(1) column gives the
// code " " of summed genders back empty) and in capitals (a demographic group may spell "M" "m").
std::string gender_key(std::string_view text);

// Runs one statement on `conn`; the wrapper's exception propagates.
void execute(mysqlpp::Connection& conn, const std::string& statement);

}  // namespace quav
