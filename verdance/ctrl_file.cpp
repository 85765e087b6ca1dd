// Verdance's command line and the keys it reads from its control file.
#include "ctrl_file.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "ctrl_keys.h"
#include "trace.h"

namespace verdance {

namespace {

constexpr const char* kDefaultControlFile = "control.txt";

// Compared without regard to case, so "-v" and "-V" both switch tracing on; any other word is
// taken as a control file name.
bool IsTraceSwitch(const std::string& word) { return strcasecmp(word.c_str(), "-v") == 0; }

}  // namespace

// strtol skips leading blanks, takes an optional sign and stops at the first non-digit, giving 0
// when no digits lead, so " 40x" gives 40 and "abc" gives 0; a value beyond int, such as
// "99999999999", is clamped to INT_MAX.
int LeadingInteger(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool CCtrlFile::ParseCommandLine(CCtrlFile& control, int argc, const char* const* argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string fileName = kDefaultControlFile;
  // With no words the default file is read and tracing stays off.
  if (words.size() == 1) {
    if (IsTraceSwitch(words[0])) {
      g_verbose = true;
    } else {
      fileName = words[0];
    }
  } else if (words.size() == 2) {
    const bool first = IsTraceSwitch(words[0]);
    const bool second = IsTraceSwitch(words[1]);
    // Two words are accepted only if at least one is the switch; when both are, the default file
    // is kept. For {"my control.txt", "-V"}, the first word becomes the file name.
    if (!first && !second) {
      // This message starts with lowercase "too" and the one below with "Too"; callers compare the
      // exact texts.
      std::cerr << "Error: too many arguments in command line string: '" << words[0] << ", "
                << words[1] << "'" << std::endl;
      return false;
    }
    g_verbose = true;
    if (!first) fileName = words[0];
    if (!second) fileName = words[1];
  } else if (words.size() > 2) {
    std::cerr << "Error: Too many arguments in command line string: '";
    for (std::size_t i = 0; i < words.size(); ++i) std::cerr << (i > 0 ? ", " : "") << words[i];
    std::cerr << "'" << std::endl;
    return false;
  }
  // g_verbose is already set here, so tracing covers reading the file.
  return control.Read(fileName);
}

bool CCtrlFile::Read(const std::string& fileName) {
  std::string name = fileName;
  // Strips one enclosing pair of double quotes, so "\"quoted.txt\"" opens quoted.txt; a lone quote
  // character is too short to count as a pair and is kept.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name = name.substr(1, name.size() - 2);
  }
  // Set before opening, so the name is kept even when the file cannot be opened.
  controlFileName = name;
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::cerr << "CCtrlFile: ERROR! Could not open control file " << name << "." << std::endl;
    return false;
  }
  // Lines are read whole (no length limit), so a long value is never cut into another name.
  if (!quav::read_control_lines(in, lines)) {
    std::cerr << "CCtrlFile: ERROR! Could not read control file " << name << "." << std::endl;
    return false;
  }
  // Later lines overwrite text and number keys, so the last output database line wins; the two
  // analysis flags are only ever set to true, so a later "false" cannot undo them.
  for (const quav::ControlEntry& entry : lines) {
    if (quav::key_is(entry.key, keys::kOutputDatabase)) {
      outputDatabase = entry.value;
    } else if (quav::key_is(entry.key, keys::kScreening)) {
      if (quav::value_is_true(entry.value)) screening = true;
    } else if (quav::key_is(entry.key, keys::kProbabilistic)) {
      if (quav::value_is_true(entry.value)) probabilistic = true;
    } else if (quav::key_is(entry.key, keys::kRealizations)) {
      realizations = LeadingInteger(entry.value);
    } else if (quav::key_is(entry.key, keys::kSeed)) {
      seed = LeadingInteger(entry.value);
    }
  }
  // Exactly one analysis type must be chosen; realizations and seed are not checked here.
  if (!probabilistic && !screening) {
    std::cerr << "Error: No analysis type was specified." << std::endl;
    return false;
  }
  if (probabilistic && screening) {
    std::cerr << "Error: Multiple analysis types were specified." << std::endl;
    return false;
  }
  return true;
}

}  // namespace verdance
