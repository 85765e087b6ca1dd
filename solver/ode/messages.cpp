// Message lines of the integrator: xerrwv lays out each line in a 255-character buffer and
// appenderrormessage collects it, without its trailing blanks, in errorMessage for the host.
#include "messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sodint.h"

namespace {

constexpr int kLineLength = 255;     // the line buffer handed to the collector
constexpr int kCollectedMax = 1000;  // characters errorMessage holds at most
constexpr int kTextMax = 60;         // a message text is cut to this length
constexpr int kIntWidth = 10;
constexpr int kRealWidth = 21;
constexpr int kRealDigits = 13;

char errorbuffer[kLineLength + 1];

// Hands `text` to the collector as one blank-padded line of the buffer.
void collect_line(const std::string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), kLineLength);
  std::memset(errorbuffer, ' ', kLineLength);
  std::memcpy(errorbuffer, text.data(), n);
  errorbuffer[kLineLength] = '\0';
  appenderrormessage(errorbuffer, kLineLength);
}

std::string right_aligned(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// An integer in 10 columns; a value that needs more columns is written whole.
std::string message_int(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", v);
  return right_aligned(text, kIntWidth);
}

}  // namespace

namespace quav::ode {

std::string message_real(double x) {
  if (std::isnan(x)) return right_aligned("NaN", kRealWidth);
  if (std::isinf(x)) return right_aligned(x < 0 ? "-Infinity" : "Infinity", kRealWidth);
  std::string digits(kRealDigits, '0');
  int exponent = 0;
  if (x != 0) {
    // d.dddddddddddde+XX rounded to 13 significant digits, then shifted to 0.ddddddddddddd.
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", kRealDigits - 1, std::fabs(x));
    digits = std::string(1, text[0]) + std::string(text + 2, kRealDigits - 1);
    exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;
  }
  char exp_text[16];
  std::snprintf(exp_text, sizeof exp_text, "%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  std::string s = std::string(x < 0 ? "-" : "") + "0." + digits + "D" + exp_text;
  return right_aligned(s, kRealWidth);
}

void issue(const char* text, int /*nerr*/, int ni, int i1, int i2, int nr, double r1, double r2,
           int /*level*/) {
  const std::size_t length = std::min<std::size_t>(std::strlen(text), kTextMax);
  collect_line(" " + std::string(text, length));
  if (ni == 1) collect_line("      in above message,  i1 =" + message_int(i1));
  if (ni == 2)
    collect_line("      in above message,  i1 =" + message_int(i1) + "   i2 =" + message_int(i2));
  if (nr == 1) collect_line("      in above message,  r1 =" + message_real(r1));
  if (nr == 2)
    collect_line("      in above,  r1 =" + message_real(r1) + "   r2 =" + message_real(r2));
  // A level-2 message used to end the process here. The library never ends its host: the caller
  // returns its error code instead, and the message is collected like any other.
}

}  // namespace quav::ode

// ---------------------------------------------------------------------------------------------
// Exported routines.

// Visible from the library by its declaration in sodint.h.
extern "C" {
char errorMessage[kCollectedMax + 1] = "";
}

QUAV_SOLVER_API void appenderrormessage(const char* text, int length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length <= 0) return;
  std::size_t used = strnlen(errorMessage, kCollectedMax + 1);
  if (used >= static_cast<std::size_t>(kCollectedMax)) return;
  if (text[0] == ' ') errorMessage[used++] = '\n';
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), kCollectedMax - used);
  std::memcpy(errorMessage + used, text, n);
  errorMessage[used + n] = '\0';
}

QUAV_SOLVER_API void xerrwv(const char* msg, int* nmes, int* nerr, int* level, int* ni, int* i1,
                            int* i2, int* nr, double* r1, double* r2) {
  const int length = std::clamp(*nmes, 0, kTextMax);
  const std::string text(msg, strnlen(msg, static_cast<std::size_t>(length)));
  quav::ode::issue(text.c_str(), *nerr, *ni, *i1, *i2, *nr, *r1, *r2, *level);
}
