// Reading the answers that Lumbra asks for: a decimal number, a time zone, a date.
#include "answers.h"

#include <cmath>
#include <vector>

#include "fixed_reader.h"
#include "solar.h"

namespace met {
namespace {

// The pieces of the text between blanks, with one comma allowed as a separator of its own.
std::vector<std::string> splitAnswer(const std::string& text, bool commaSeparates) {
  std::vector<std::string> pieces;
  std::string current;
  bool sawComma = false;
  auto flush = [&] {
    if (!current.empty()) pieces.push_back(current);
    current.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      flush();
    } else if (commaSeparates && c == ',') {
      // A comma with nothing before it, or a second comma, leaves a value out: not a date.
      if (sawComma || (current.empty() && pieces.empty())) return {};
      sawComma = true;
      flush();
    } else {
      current += c;
    }
  }
  flush();
  return pieces;
}

}  // namespace

std::optional<float> parseDecimalAnswer(const std::string& answer) {
  const auto pieces = splitAnswer(answer, false);
  if (pieces.size() != 1) return std::nullopt;
  const auto value = readFixed(pieces[0], 0);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

float timeZoneHours(const std::string& answer) {
  if (answer.empty()) return 0.0f;
  switch (answer[0]) {
    case 'E': case 'e': return 5.0f;
    case 'C': case 'c': return 6.0f;
    case 'M': case 'm': return 7.0f;
    case 'P': case 'p': return 8.0f;
    default: return 0.0f;
  }
}

std::optional<MonthDay> parseDateAnswer(const std::string& answer) {
  const auto pieces = splitAnswer(answer, true);
  if (pieces.size() != 2) return std::nullopt;
  const auto month = readInteger(pieces[0]);
  const auto day = readInteger(pieces[1]);
  if (!month || !day) return std::nullopt;
  return MonthDay{*month, *day};
}

bool isCalendarDate(const MonthDay& date) {
  if (date.month < 1 || date.month > 12) return false;
  const int length = date.month == 2 ? 29 : MonthDays[date.month];
  return date.day >= 1 && date.day <= length;
}

}  // namespace met
