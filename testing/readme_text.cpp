// Reading what a README shows a user: its tables, its fenced blocks and the keys its key tables
// name; and the check that a program reads no key from a literal of its own.
#include "readme_text.h"

#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "program_runner.h"

namespace quav::testing {

namespace {

// getline splits at '\n' only, so "a\nb\n" gives {"a", "b"} with no empty last line, and a '\r'
// stays in its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // Only spaces and tabs count as blanks; "  a b\t" gives "a b".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The cells of a table row "| a | b |". A "|" inside backquotes (`a|b`) is not a cell border.
std::vector<std::string> cells_of(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  bool code = false;
  // Starting at 1 skips the leading '|' of the trimmed row; text after the last '|' is no cell, so
  // "| a | `x|y` |" gives {"a", "`x|y`"}.
  for (std::size_t i = 1; i < row.size(); ++i) {
    const char c = row[i];
    if (c == '`') code = !code;
    if (c == '|' && !code) {
      cells.push_back(trimmed(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  return cells;
}

std::size_t line_equal_to(const std::vector<std::string>& lines, const std::string& wanted) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (trimmed(lines[i]) == wanted) return i;
  }
  throw std::runtime_error("no line \"" + wanted + "\" in the README");
}

}  // namespace

std::vector<std::vector<std::string>> table_after(const std::string& markdown,
                                                  const std::string& heading) {
  const std::vector<std::string> lines = lines_of(markdown);
  std::size_t i = line_equal_to(lines, heading) + 1;
  // A line with '#' in its first column, met before any table, ends the search.
  for (; i < lines.size() && trimmed(lines[i]).rfind('|', 0) != 0; ++i) {
    if (lines[i].rfind('#', 0) == 0) break;
  }
  if (i >= lines.size() || trimmed(lines[i]).rfind('|', 0) != 0) {
    throw std::runtime_error("no table under \"" + heading + "\" in the README");
  }
  std::vector<std::vector<std::string>> rows;
  // Adding 2 skips the header and separator rows; the body ends at the first line that does not
  // start with '|'.
  for (i += 2; i < lines.size() && trimmed(lines[i]).rfind('|', 0) == 0; ++i) {
    rows.push_back(cells_of(trimmed(lines[i])));
  }
  return rows;
}

std::string block_after(const std::string& markdown, const std::string& marker) {
  const std::vector<std::string> lines = lines_of(markdown);
  std::size_t i = 0;
  while (i < lines.size() && lines[i].find(marker) == std::string::npos) ++i;
  if (i == lines.size()) throw std::runtime_error("no line with \"" + marker + "\" in the README");
  while (i < lines.size() && trimmed(lines[i]).rfind("```", 0) != 0) ++i;
  // The opening fence is the first ``` line from the marker's own line on, and it may carry text
  // after its backquotes.
  std::string block;
  for (++i; i < lines.size() && trimmed(lines[i]).rfind("```", 0) != 0; ++i) {
    block += lines[i] + "\n";
  }
  // This also catches a missing opening fence, which leaves i past the end.
  if (i >= lines.size()) throw std::runtime_error("no fenced block after \"" + marker + "\"");
  return block;
}

std::vector<std::string> quoted_keys(const std::string& cell) {
  struct Quoted {
    std::string text;
    std::size_t begin, end;  // positions of the two quotes
  };
  std::vector<Quoted> quoted;
  // Quotes pair in order, first with second and third with fourth; an odd count throws.
  for (std::size_t at = cell.find('"'); at != std::string::npos;) {
    const std::size_t close = cell.find('"', at + 1);
    if (close == std::string::npos) throw std::runtime_error("unclosed quote in: " + cell);
    quoted.push_back({cell.substr(at + 1, close - at - 1), at, close});
    at = cell.find('"', close + 1);
  }
  // Under regex_match the lazy prefix grows until the rest is all digits, so "max age 15" splits
  // into "max age " and "15".
  static const std::regex numbered("(.*?)(\\d+)");
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    std::smatch first, last;
    // A range needs a next quote, only "to" between the two, and the same text before both
    // numbers.
    const bool range =
        i + 1 < quoted.size() &&
        trimmed(cell.substr(quoted[i].end + 1, quoted[i + 1].begin - quoted[i].end - 1)) ==
            "to" &&
        std::regex_match(quoted[i].text, first, numbered) &&
        std::regex_match(quoted[i + 1].text, last, numbered) && first[1] == last[1];
    if (!range) {
      keys.push_back(quoted[i].text);
      continue;
    }
    // "max age 1" to "max age 3" gives max age 1, 2 and 3; a last number below the first gives no
    // key.
    for (int n = std::stoi(first[2]); n <= std::stoi(last[2]); ++n) {
      keys.push_back(first[1].str() + std::to_string(n));
    }
    ++i;
  }
  return keys;
}

std::set<std::string> table_keys(const std::string& markdown, const std::string& heading) {
  std::set<std::string> keys;
  for (const auto& row : table_after(markdown, heading)) {
    // Only each row's first cell is read, and at() throws for a row with no cells; the set drops
    // duplicates.
    for (const auto& key : quoted_keys(row.at(0))) keys.insert(key);
  }
  return keys;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so `to` holding `from` is not replaced again: "aa"
  // with "a" to "aa" gives "aaaa".
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::string> literal_key_reads(const std::string& folder) {
  // Each alternative ends at a key argument's opening quote, or at a letter after "control_info =
  // '", so a read whose key is a named constant does not match.
  static const std::regex reads(
      "read_control_\\w*\\(\\s*[^,()]*,\\s*\""          // read_control_bool(control, "rbf", ...)
      "|key_is\\(\\s*[\\w.\\[\\]]*key\\s*,\\s*\""      // key_is(entry.key, "inhalation")
      "|control_value\\(\\s*\\w+\\s*,\\s*\""           // control_value(risk, "default", ...)
      "|\\.key\\s*==\\s*\""                            // entry.key == "sim desc file"
      "|control_info = '[A-Za-z]");                    // "... where control_info = 'ED database'"
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const fs::path& path = entry.path();
    const std::string name = path.filename().string();
    const std::string ext = path.extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    // Any path with a "/tests/" folder, and any file whose name holds "_test.cpp", is left out.
    if (path.string().find("/tests/") != std::string::npos ||
        name.find("_test.cpp") != std::string::npos) {
      continue;
    }
    const std::vector<std::string> lines = lines_of(read_file(path.string()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // regex_search matches anywhere in a line, and a line gives one entry however many reads it
      // holds.
      if (std::regex_search(lines[i], reads)) {
        // Each entry reads "path:line: text", the line counted from 1 and its text trimmed.
        found.push_back(path.string() + ":" + std::to_string(i + 1) + ": " + trimmed(lines[i]));
      }
    }
  }
  return found;
}

}  // namespace quav::testing
