// The integrator's messages: formatted into text lines and collected in errorMessage, never printed.
#pragma once

#include <string>

namespace quav::ode {

// One message of the integrator: its text line, then the lines of the ni integers and nr reals it
// carries (xerrwv's layout). Level 2 marks the message that ends a run; it is collected like the rest.
void issue(const char* text, int nerr, int ni = 0, int i1 = 0, int i2 = 0, int nr = 0, double r1 = 0,
           double r2 = 0, int level = 0);

// A real in the 21-column form of the message lines, e.g. "  0.1000000000000D+01".
std::string message_real(double x);

}  // namespace quav::ode
