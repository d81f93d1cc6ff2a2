#pragma once
// An extended real written in decimal exactly as the C library's "%.<n>Lg"
// writes an x87 long double: the exact binary value rounded once to n
// significant digits (ties to even), in fixed or exponent form, trailing
// zeros dropped. Done with whole-number arithmetic, so the text is the same
// on every processor.
#include <string>

#include "services/reals/Reals.h"

namespace attractor::sim {

// The most significant digits the short path writes, and room for its text.
inline constexpr int kMaxShortDigits = 25;
inline constexpr int kShortTextBytes = 40;

// digits from 1 to kMaxShortDigits: the text into out (kShortTextBytes at
// least), not terminated; returns the end of it. The cost does not depend
// on the value.
char* writeSignificantDigits(services::RealBits bits, int digits, char* out);

// Any count of digits from 1.
std::string significantDigits(services::RealBits bits, int digits);

}  // namespace attractor::sim
