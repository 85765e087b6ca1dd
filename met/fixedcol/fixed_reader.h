// Reading numbers from fixed columns, with the decimals implied when a field has no point.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace met {

// Columns `first` to `last` (1-based, inclusive) of a line; a line that ends earlier reads as if
// it went on in blanks.
std::string columns(const std::string& line, int first, int last);

// A real number from a field. Blanks anywhere in the field are ignored and an all-blank field is
// 0. Without a decimal point the last `impliedDecimals` digits of the mantissa are the decimals
// ("   350" with 2 is 3.5); a point in the field overrides that. An exponent may follow as E, D or
// a bare sign ("1.5E2", "1.5+2"). "NaN" and "Inf" read as such. Nothing is returned for any other
// text or for a number beyond the float range.
std::optional<float> readFixed(std::string_view field, int impliedDecimals);

// An integer from a field: blanks ignored, an all-blank field is 0, an optional sign, digits.
std::optional<long> readInteger(std::string_view field);

}  // namespace met
