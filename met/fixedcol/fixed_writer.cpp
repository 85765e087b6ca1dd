// Writing numbers into fixed columns: right-aligned, rounded to a number of decimals.
#include "fixed_writer.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace met {
namespace {

// Every float's binary fraction ends within 149 decimal places, so printing this many digits gives
// its exact decimal value and the rounding below never meets a digit that printf already rounded.
constexpr int kExactFloatDigits = 160;

std::string asterisks(int width) { return std::string(width > 0 ? width : 0, '*'); }

// The unsigned text of |value| rounded to `decimals` decimals, always with a digit before the
// point ("0.50"), and whether anything but zeros is left after rounding.
std::string roundedMagnitude(float value, int decimals, bool& nonZero) {
  const double magnitude = std::fabs(static_cast<double>(value));
  const int length = std::snprintf(nullptr, 0, "%.*f", kExactFloatDigits, magnitude);
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::snprintf(buffer.data(), buffer.size(), "%.*f", kExactFloatDigits, magnitude);
  std::string exact(buffer.data(), static_cast<size_t>(length));

  const size_t point = exact.find('.');
  std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<size_t>(decimals));
  const bool roundUp = exact[point + 1 + static_cast<size_t>(decimals)] >= '5';
  if (roundUp) {
    size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
      if (i == 0) digits.insert(digits.begin(), '1');
    }
  }
  nonZero = digits.find_first_not_of('0') != std::string::npos;
  const size_t integerDigits = digits.size() - static_cast<size_t>(decimals);
  return digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

// The text of the number, sign included, and the same without its optional leading zero.
std::string signedText(float value, int decimals, std::string& withoutLeadingZero) {
  bool nonZero = false;
  std::string text = roundedMagnitude(value, decimals, nonZero);
  // A value that rounds to zero is written without a minus sign.
  const std::string sign = (std::signbit(value) && nonZero) ? "-" : "";
  withoutLeadingZero = sign + (text.compare(0, 2, "0.") == 0 ? text.substr(1) : text);
  return sign + text;
}

std::string padLeft(const std::string& text, int width) {
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

}  // namespace

std::string formatFixed(float value, int width, int decimals) {
  if (!std::isfinite(value)) return asterisks(width);
  std::string shortForm;
  const std::string text = signedText(value, decimals, shortForm);
  if (static_cast<int>(text.size()) <= width) return padLeft(text, width);
  if (static_cast<int>(shortForm.size()) <= width) return padLeft(shortForm, width);
  return asterisks(width);
}

std::string formatFixedWidening(float value, int minWidth, int decimals) {
  if (!std::isfinite(value)) return asterisks(minWidth);
  std::string shortForm;
  const std::string text = signedText(value, decimals, shortForm);
  return static_cast<int>(text.size()) <= minWidth ? padLeft(text, minWidth) : text;
}

std::string formatInteger(long value, int width) {
  const std::string text = std::to_string(value);
  return static_cast<int>(text.size()) <= width ? padLeft(text, width) : asterisks(width);
}

std::string formatIntegerZeroPadded(long value, int width) {
  std::string digits = std::to_string(value);
  if (value < 0) digits.erase(0, 1);
  const int room = value < 0 ? width - 1 : width;
  if (static_cast<int>(digits.size()) > room) return asterisks(width);
  digits.insert(0, static_cast<size_t>(room) - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

}  // namespace met
