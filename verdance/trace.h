// The trace switch of Verdance and the log stream its trace lines go to.
#pragma once

#include <string>

namespace verdance {

// Set once from the command line ("-v"); when true the steps write their trace lines.
extern bool g_verbose;

// Writes `line` and a line end to the log stream (standard error) when tracing is on.
void Trace(const std::string& line);

}  // namespace verdance
