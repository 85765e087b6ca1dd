// Reading what a README shows a user, so that tests run the README's own tables, control files
// and scripts, and a README that no longer says what the code does fails a test.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace quav::testing {

// The body rows of the first Markdown table after the first line that equals `heading` (the
// header row and the separator row left out), each as its cells with the blanks around them
// removed. Throws std::runtime_error when there is no such heading or no table under it before
// the next heading.
std::vector<std::vector<std::string>> table_after(const std::string& markdown,
                                                  const std::string& heading);

// The text of the first fenced block (between two ``` lines) after the first line that holds
// `marker`, without the fence lines. Throws std::runtime_error when there is none.
std::string block_after(const std::string& markdown, const std::string& marker);

// The keys a key-table cell names: every text in double quotes, and a range written
// "max age 1" to "max age 5" stands for every key of the row between the two.
std::vector<std::string> quoted_keys(const std::string& cell);

// Every key named in the first column of the table under `heading` (table_after, quoted_keys).
std::set<std::string> table_keys(const std::string& markdown, const std::string& heading);

// `text` with every occurrence of `from` replaced by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to);

// The source files of a program's folder (.cpp and .h, its tests left out) that hold a key read
// from a literal rather than from the program's key constants: each entry is "file: line".
// A key is read by a control reader or key comparison whose key argument is a string literal, or
// by a statement text that names one after "control_info = '".
std::vector<std::string> literal_key_reads(const std::string& folder);

}  // namespace quav::testing
