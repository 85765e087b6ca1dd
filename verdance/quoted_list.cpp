// Lists of quoted SQL string literals, as the benchmark units are stored ('mg/kg', 'mg/kg dw').
#include "quoted_list.h"

namespace verdance {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The character a backslash escape stands for, as the server reads it; \% and \_ keep their
// backslash (they matter only to a pattern).
void AppendEscape(std::string& out, char c) {
  switch (c) {
    case '0':
      out += '\0';
      return;
    case 'b':
      out += '\b';
      return;
    case 'n':
      out += '\n';
      return;
    case 'r':
      out += '\r';
      return;
    case 't':
      out += '\t';
      return;
    case 'Z':
      out += '\x1a';
      return;
    case '%':
    case '_':
      out += '\\';
      out += c;
      return;
    default:
      out += c;
      return;
  }
}

}  // namespace

std::optional<std::vector<std::string>> ParseQuotedList(std::string_view text,
                                                        bool backslashEscapes) {
  std::vector<std::string> items;
  std::size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < text.size() && IsBlank(text[i])) ++i;
  };
  while (true) {
    skip_blanks();
    if (i >= text.size() || (text[i] != '\'' && text[i] != '"')) return std::nullopt;
    const char quote = text[i++];
    std::string item;
    bool closed = false;
    while (i < text.size()) {
      const char c = text[i++];
      if (c == '\\' && backslashEscapes) {
        if (i >= text.size()) return std::nullopt;
        AppendEscape(item, text[i++]);
      } else if (c == quote) {
        if (i < text.size() && text[i] == quote) {  // a doubled quote stands for one
          item += quote;
          ++i;
        } else {
          closed = true;
          break;
        }
      } else {
        item += c;
      }
    }
    if (!closed) return std::nullopt;
    items.push_back(std::move(item));
    skip_blanks();
    if (i == text.size()) return items;
    if (text[i] != ',') return std::nullopt;
    ++i;
  }
}

}  // namespace verdance
