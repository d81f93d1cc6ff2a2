#pragma once
// An extended real written in decimal exactly as the C library's "%.<n>Lg"
// writes an x87 long double: the exact binary value rounded once to n
// significant digits (ties to even), in fixed or exponent form, trailing
// zeros dropped. Done with whole-number arithmetic, so the text is the same
// on every processor.
#include <string>

#include "services/Reals.h"

namespace attractor::sim {

std::string significantDigits(services::RealBits bits, int digits);

}  // namespace attractor::sim
