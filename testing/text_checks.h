// Checks of a program's output text in the end-to-end tests.
#pragma once

#include <cstddef>
#include <string>

namespace quav::testing {

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// How often `part` stands in `text`, overlapping occurrences counted.
inline std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The word that follows the first `marker` in `text` (up to the next blank), or an empty text: a
// number a program prints that the test cannot know beforehand, such as a server connection id.
inline std::string word_after(const std::string& text, const std::string& marker) {
  const auto at = text.find(marker);
  if (at == std::string::npos) return "";
  const auto start = at + marker.size();
  return text.substr(start, text.find(' ', start) - start);
}

}  // namespace quav::testing
