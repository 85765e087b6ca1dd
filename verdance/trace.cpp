// The trace switch of Verdance and the log stream its trace lines go to.
#include "trace.h"

#include <iostream>

namespace verdance {

bool g_verbose = false;

void Trace(const std::string& line) {
  if (g_verbose) std::cerr << line << '\n';
}

}  // namespace verdance
