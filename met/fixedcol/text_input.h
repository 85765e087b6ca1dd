// Reading lines of text files and typed answers, where a line may end in CR LF.
#pragma once

#include <istream>
#include <optional>
#include <string>

namespace met {

// The next line without its line end (LF or CR LF); nothing at the end of the input.
std::optional<std::string> readLine(std::istream& in);

// The text without the blanks and CRs at its end.
std::string trimTrailing(const std::string& text);

}  // namespace met
