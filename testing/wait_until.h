// Waiting in a test for something that another process or connection brings about: a program
// started in the background reaching a step, a statement waiting behind a lock.
#pragma once

#include <unistd.h>

namespace quav::testing {

// Asks `done` every 20 ms for up to 30 s; whether it said yes.
template <typename Done>
bool wait_until(Done done) {
  for (int i = 0; i < 1500; ++i) {
    if (done()) return true;
    usleep(20000);
  }
  return false;
}

}  // namespace quav::testing
