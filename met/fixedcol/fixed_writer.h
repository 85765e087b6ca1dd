// Writing numbers into fixed columns: right-aligned, rounded to a number of decimals.
#pragma once

#include <string>

namespace met {

// A number in `width` columns with `decimals` decimals, rounded half away from zero on its exact
// binary value. The leading zero of a number below one is dropped when that alone makes it fit;
// a number that still does not fit, and NaN or infinity, fill the columns with asterisks.
std::string formatFixed(float value, int width, int decimals);

// Like formatFixed, but a number that does not fit widens the field instead: for files that this
// program reads back, where asterisks would lose the value.
std::string formatFixedWidening(float value, int minWidth, int decimals);

// An integer right-aligned in `width` columns; asterisks when it does not fit.
std::string formatInteger(long value, int width);

// An integer in `width` columns padded with leading zeros; asterisks when it does not fit.
std::string formatIntegerZeroPadded(long value, int width);

}  // namespace met
