// Every allocation of a test program counted, for the tests that bound what a structure holds: a
// program linked with counted_allocations.cpp has operator new and delete replaced, so such tests
// have a program of their own.
#pragma once

#include <cstddef>

namespace quav::testing {

// The bytes held through operator new now.
std::size_t live_bytes();

// The most bytes held since the last call of start_peak (or the program's start).
std::size_t peak_bytes();

// Starts the peak afresh at the bytes held now.
void start_peak();

}  // namespace quav::testing
