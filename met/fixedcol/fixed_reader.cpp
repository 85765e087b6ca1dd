// Reading numbers from fixed columns, with the decimals implied when a field has no point.
#include "fixed_reader.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace met {
namespace {

// Exponents beyond this are out of the float range either way; capping them keeps the sum with
// the implied decimals from overflowing.
constexpr long kExponentCap = 100000;

// Only the space character is dropped, so a tab in a field stays in the text and makes both
// readers refuse it.
std::string withoutBlanks(std::string_view field) {
  std::string text;
  for (char c : field)
    if (c != ' ') text += c;
  return text;
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Only the text side is lowered, so `word` must be lowercase, and a prefix is not enough: "inf"
// against "infinity" runs past the text's end and fails.
bool equalsIgnoringCase(const std::string& text, const char* word) {
  size_t i = 0;
  for (; word[i] != '\0'; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return i == text.size();
}

// One sign is stripped: "--inf" leaves "-inf" and matches nothing, and a minus before NaN is
// dropped.
std::optional<float> readSpecial(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string body = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? text.substr(1) : text;
  if (equalsIgnoringCase(body, "nan")) return std::numeric_limits<float>::quiet_NaN();
  if (equalsIgnoringCase(body, "inf") || equalsIgnoringCase(body, "infinity"))
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  return std::nullopt;
}

}  // namespace

std::string columns(const std::string& line, int first, int last) {
  std::string field(static_cast<size_t>(last - first + 1), ' ');
  for (int column = first; column <= last; ++column) {
    const size_t at = static_cast<size_t>(column - 1);
    if (at < line.size()) field[static_cast<size_t>(column - first)] = line[at];
  }
  return field;
}

std::optional<float> readFixed(std::string_view field, int impliedDecimals) {
  const std::string text = withoutBlanks(field);
  if (text.empty()) return 0.0f;
  // Special words are tried first because the digit loop would stop at their first letter and
  // refuse them.
  if (auto special = readSpecial(text)) return special;

  size_t i = 0;
  std::string mantissa;
  if (text[i] == '+' || text[i] == '-') mantissa += text[i++];
  bool hasPoint = false;
  bool hasDigit = false;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      mantissa += text[i];
      hasDigit = true;
    } else if (text[i] == '.' && !hasPoint) {
      mantissa += '.';
      hasPoint = true;
    } else {
      // A second point or any other character ends the mantissa, and what follows must be an
      // exponent, so "1.2.3" fails at its second point.
      break;
    }
  }
  if (!hasDigit) return std::nullopt;

  long exponent = 0;
  if (i < text.size()) {
    const char marker = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    // D is accepted here and the exponent is rebuilt with "e" below for strtof. For a bare sign
    // the index stays put, so the next line reads that sign as the exponent's.
    if (marker == 'E' || marker == 'D') ++i;
    else if (marker != '+' && marker != '-') return std::nullopt;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      if (!isDigit(text[i])) return std::nullopt;
      // Past the cap, digits are still checked but no longer added, so the long cannot overflow.
      if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // The shift applies only when the mantissa has no point: "15E1" with 2 gives 1 - 2 = -1, so
  // "15e-1", which is 1.5.
  if (!hasPoint) exponent -= impliedDecimals;

  // One decimal string lets strtof round once to the nearest float, instead of scaling by a power
  // of ten afterwards.
  const std::string decimal = mantissa + "e" + std::to_string(exponent);
  errno = 0;
  const float value = std::strtof(decimal.c_str(), nullptr);
  // Only overflow to infinity is refused; an underflow that sets ERANGE still returns its tiny or
  // zero value.
  if (errno == ERANGE && std::isinf(value)) return std::nullopt;
  return value;
}

std::optional<long> readInteger(std::string_view field) {
  const std::string text = withoutBlanks(field);
  if (text.empty()) return 0L;
  size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i >= text.size()) return std::nullopt;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (!isDigit(text[i])) return std::nullopt;
    // The bound leaves room for any next digit, so it also refuses a few values just below
    // LONG_MAX.
    if (value > (LONG_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -value : value;
}

}  // namespace met
