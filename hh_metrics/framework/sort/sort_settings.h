// The settings of the sort through which lcr, lcr_lt and sci bring a year's rows into the order of
// their tables, and the rankings and the hazard-bin counts a group's: the size of its buffer, and
// the directory of its work file.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace quav {

// The sort cannot go on: its buffer's setting is not a size, or its work file cannot be made,
// written or read; what() says which, with the directory and the system's reason.
class SortingFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The environment variable that sets the size of the sort buffer, for users with little or much
// memory and for tests that take the work file's path on a small study.
inline constexpr char kSortBufferVariable[] = "HH_METRICS_SORT_BUFFER";
inline constexpr std::size_t kDefaultSortBufferBytes = std::size_t{8} << 20;

// The size of the sort buffer in bytes: the value of HH_METRICS_SORT_BUFFER when it is set and not
// empty (a whole number of bytes from 1, or of kibibytes, mebibytes or gibibytes with K, M or G
// after it), else 8 MiB. SortingFailure, naming the variable, for any other value.
std::size_t sort_buffer_bytes();

// The directory of the sort's work files: $TMPDIR, /tmp when it is unset or empty.
std::string sort_work_directory();

// Makes a work file in `directory` that has no name, so that nothing is left behind however the
// run ends (a file system that cannot make one gets a named file whose name is taken away at
// once); returns its descriptor, open for reading and writing. SortingFailure naming the directory
// and the system's reason when it cannot be made.
int open_sort_work_file(const std::string& directory);

}  // namespace quav
