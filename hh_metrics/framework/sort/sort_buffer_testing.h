// For tests of the metrics that sort: a calculator run with the sort's buffer of a size the test
// sets, so that a small fixture takes the path through the work file that only large studies take.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "program_runner.h"
#include "sort_memory.h"
#include "sort_settings.h"

namespace quav::testing {

// Runs `body` with the sort's buffer of `buffer` (HH_METRICS_SORT_BUFFER; the default when none)
// and its work file in `tmpdir` (TMPDIR; /tmp when none): the run's buffer is given back before
// and after, so that `body` obtains one of that size, as a run of the program does at its start.
inline void with_sort_buffer(const std::optional<std::string>& buffer,
                             const std::optional<std::string>& tmpdir,
                             const std::function<void()>& body) {
  ScopedEnv directory("TMPDIR", tmpdir);
  ScopedEnv setting(kSortBufferVariable, buffer);
  release_run_sort_memory();
  body();
  release_run_sort_memory();
}

}  // namespace quav::testing
