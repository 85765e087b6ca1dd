// Preloaded into the programs of a test that must see one wall-clock second: time() answers
// $QUAV_FIXED_TIME (seconds since the epoch), so that a program that seeds its random draws from
// the clock draws alike in two runs. Every other clock is left as it is.
#include <cstdlib>
#include <ctime>

extern "C" std::time_t time(std::time_t* out) noexcept {
  const char* fixed = std::getenv("QUAV_FIXED_TIME");
  std::time_t now = fixed != nullptr ? static_cast<std::time_t>(std::strtoll(fixed, nullptr, 10))
                                     : 0;
  if (fixed == nullptr) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    now = ts.tv_sec;
  }
  if (out != nullptr) *out = now;
  return now;
}
