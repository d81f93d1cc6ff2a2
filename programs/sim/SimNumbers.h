#pragma once
// The simulator's numbers, on its command line and in its scripts, are the
// kept sessions' (machine/session/SessionNumbers.h): one form everywhere.
#include "machine/session/SessionNumbers.h"

namespace attractor::sim {

using machine::kDayAndNightSeconds;
using machine::kLongestSessionNanos;
using machine::kLongestSessionSeconds;
using machine::kNanosPerSecond;
using machine::nanosIn;
using machine::nanosOf;
using machine::numberIn;

}  // namespace attractor::sim
