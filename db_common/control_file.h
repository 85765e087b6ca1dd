// Reading of the key=value control files that the database programs are driven by.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace quav {

// Longest line, key and value a control file may hold; the key and value limits are those of the
// `control` table columns that every line is copied into.
constexpr std::size_t kMaxControlLine = 199;
constexpr std::size_t kMaxControlKey = 39;
constexpr std::size_t kMaxControlValue = 190;

struct ControlEntry {
  std::string key;
  std::string value;
  int line = 0;  // its number in the file, from 1; 0 for an entry that no file gave
};

// The line of the file that gave `entry`, as the file holds it (without its line end).
std::string line_text(const ControlEntry& entry);

// Splits one line (without its line end) into key and value. Returns false for the lines the
// programs skip: comments ("#..."), lines shorter than two characters and lines without "=".
// Nothing is trimmed: blanks around the key or value are part of them.
bool parse_control_line(const std::string& line, ControlEntry& entry);

// Reads every taken line of `in` in file order, numbered, with no limit on their lengths. A
// trailing CR (CR LF files) and a UTF-8 byte-order mark at the start are not data. Returns false
// when the stream could not be read to its end.
bool read_control_lines(std::istream& in, std::vector<ControlEntry>& entries);

// Reads every taken line of a control file in file order. A trailing CR (CR LF files) and a UTF-8
// byte-order mark at the start of the file are not data.
// Returns 0, or 1 after putting a message into `error`: the file cannot be opened, or a taken line,
// key or value is longer than the limits above (such a line is refused rather than cut, since a cut
// database name would silently address another database).
int read_control_file(const std::string& path, std::vector<ControlEntry>& entries,
                      std::string& error);

// Drops a UTF-8 byte-order mark from the start of a file's first line: editors that save UTF-8
// may put one there, and like a trailing CR it is not data. For readers of their own that call it
// on the first line only (a mark further on is data).
void drop_byte_order_mark(std::string& first_line);

// Key comparison of the control files: without regard to letter case.
bool key_is(const std::string& key, const char* name);

// A switch is on only for the text "true" in any letter case; every other text is off.
bool value_is_true(const std::string& value);

}  // namespace quav
