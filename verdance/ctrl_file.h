// Verdance's command line and the keys it reads from its control file.
#pragma once

#include <string>
#include <vector>

#include "control_file.h"

namespace verdance {

class CCtrlFile {
 public:
  std::string outputDatabase;   // "Ecological Risk Output Database"
  std::string cudralDatabase;   // from input_databases of the output database
  std::string effectsDatabase;  // likewise
  std::string controlFileName;  // as opened
  bool probabilistic = false;   // "Probabilistic Analysis" was "true"
  bool screening = false;       // "Screening Analysis" was "true"
  int seed = 0;                 // "Randomization Seed"
  int realizations = 0;         // "Number of Realizations"
  std::vector<quav::ControlEntry> lines;  // every taken line, numbered, as the `control` table gets them

  // Takes the words after the program name: an optional "-v" (any case) and an optional control
  // file name (default "control.txt"); sets g_verbose and reads the file. False after a message.
  static bool ParseCommandLine(CCtrlFile& control, int argc, const char* const* argv);

  // Reads the file's five keys; false after a message (file not found, no analysis type or both).
  bool Read(const std::string& fileName);

  void SetCudralDatabase(const std::string& name) { cudralDatabase = name; }
  void SetEffectsDatabase(const std::string& name) { effectsDatabase = name; }
};

// The leading decimal integer of a text (blanks and a sign allowed before it), 0 when it has none;
// a number beyond the range of int gives the nearest end of the range.
int LeadingInteger(const std::string& text);

}  // namespace verdance
