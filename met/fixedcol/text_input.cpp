// Reading lines of text files and typed answers, where a line may end in CR LF.
#include "text_input.h"

namespace met {

std::optional<std::string> readLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string trimTrailing(const std::string& text) {
  const size_t end = text.find_last_not_of(" \r");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace met
