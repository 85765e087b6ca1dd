// The settings of the sort of the metrics that sort: its buffer's size and its work file's
// directory.
#include "sort_settings.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace quav {

namespace {

// The power of two that a size's unit letter stands for; -1 for any other letter.
int unit_shift(char unit) {
  switch (unit) {
    case 'K': case 'k': return 10;
    case 'M': case 'm': return 20;
    case 'G': case 'g': return 30;
    default: return -1;
  }
}

}  // namespace

std::size_t sort_buffer_bytes() {
  const char* setting = std::getenv(kSortBufferVariable);
  if (setting == nullptr || *setting == '\0') return kDefaultSortBufferBytes;
  const std::string text = setting;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const int shift =
      text.size() == digits ? 0 : (text.size() == digits + 1 ? unit_shift(text.back()) : -1);
  std::size_t value = 0;
  bool fits = digits > 0 && shift >= 0;
  const std::size_t limit = fits ? std::numeric_limits<std::size_t>::max() >> shift : 0;
  for (std::size_t i = 0; fits && i < digits; ++i) {
    const auto digit = static_cast<std::size_t>(text[i] - '0');
    fits = value <= (limit - digit) / 10;
    value = value * 10 + digit;
  }
  if (!fits || value == 0) {
    throw SortingFailure(std::string(kSortBufferVariable) + "=" + text +
                         " is not a size of the sort buffer: give a whole number of bytes from "
                         "1, or of kibibytes, mebibytes or gibibytes with K, M or G after it "
                         "(for example 64M)");
  }
  return value << shift;
}

std::string sort_work_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

int open_sort_work_file(const std::string& dir) {
  // A file of the directory's file system that never has a name: nothing of it outlives the
  // process, whatever ends it.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system (or kernel) that offers no such file: one with a name, taken away at once.
    std::string path = dir + "/quav-sort.XXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(path.c_str());
  }
  if (fd < 0) {
    const int error = errno;
    throw SortingFailure("cannot make a sorting work file in " + dir + ": " +
                         std::strerror(error));
  }
  return fd;
}

}  // namespace quav
