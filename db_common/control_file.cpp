// Reading of the key=value control files that the database programs are driven by.
#include "control_file.h"

#include <fstream>
#include <string_view>
#include <strings.h>

namespace quav {

namespace {
// The three bytes a UTF-8 byte-order mark takes, compared against the start of a line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}

bool parse_control_line(const std::string& line, ControlEntry& entry) {
  // The length test runs first, so an empty line is never indexed, and "=" alone is skipped by its
  // length.
  if (line.size() < 2 || line[0] == '#') return false;
  // The split is at the first "=", so "a=b=c" gives key "a" and value "b=c".
  const auto eq = line.find('=');
  if (eq == std::string::npos) return false;
  entry.key = line.substr(0, eq);
  entry.value = line.substr(eq + 1);
  return true;
}

std::string line_text(const ControlEntry& entry) { return entry.key + "=" + entry.value; }

bool read_control_lines(std::istream& in, std::vector<ControlEntry>& entries) {
  entries.clear();
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // getline drops only the '\n', so a CR LF line would otherwise keep its CR in the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1) drop_byte_order_mark(line);
    ControlEntry entry;
    if (!parse_control_line(line, entry)) continue;
    entry.line = number;
    entries.push_back(std::move(entry));
  }
  // Reaching the end sets eof and fail, which is the normal end; only bad means a read error.
  return !in.bad();
}

int read_control_file(const std::string& path, std::vector<ControlEntry>& entries,
                      std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "ERROR! Could not open control file.";
    return 1;
  }
  if (!read_control_lines(in, entries)) {
    // Cleared so that a failed read leaves no partial lines for the caller.
    entries.clear();
    error = "ERROR! Could not read control file.";
    return 1;
  }
  for (const ControlEntry& entry : entries) {
    const std::string where = "ERROR! Control file line " + std::to_string(entry.line) + " ";
    // The whole line can fail alone: a 39-character key, "=" and a 160-character value make 200
    // characters.
    if (line_text(entry).size() > kMaxControlLine) {
      error = where + "is longer than " + std::to_string(kMaxControlLine) + " characters.";
      return 1;
    }
    if (entry.key.size() > kMaxControlKey) {
      error = where + "has a key longer than " + std::to_string(kMaxControlKey) + " characters.";
      return 1;
    }
    if (entry.value.size() > kMaxControlValue) {
      error = where + "has a value longer than " + std::to_string(kMaxControlValue) + " characters.";
      return 1;
    }
  }
  return 0;
}

void drop_byte_order_mark(std::string& first_line) {
  if (first_line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
    first_line.erase(0, kByteOrderMark.size());
  }
}

bool key_is(const std::string& key, const char* name) {
  // strcasecmp stops at a NUL, so without the find "ingestion\0x" would match "ingestion".
  return strcasecmp(key.c_str(), name) == 0 && key.find('\0') == std::string::npos;
}

bool value_is_true(const std::string& value) { return key_is(value, "true"); }

}  // namespace quav
