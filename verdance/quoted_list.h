// Lists of quoted SQL string literals, as the benchmark units are stored ('mg/kg', 'mg/kg dw').
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verdance {

// Decodes a comma-separated list of string literals in single or double quotes, with blanks
// around the items and the escapes the server reads inside them: a doubled quote, and a backslash
// escape where `backslashEscapes` says the server reads one (its sql_mode lacks
// NO_BACKSLASH_ESCAPES; with it, a backslash is a character like any other). nullopt for anything
// else: an empty text, a bare word, an expression, a literal left open. The decoded texts go back
// into statements only through the connection's escaping.
std::optional<std::vector<std::string>> ParseQuotedList(std::string_view text,
                                                        bool backslashEscapes);

}  // namespace verdance
