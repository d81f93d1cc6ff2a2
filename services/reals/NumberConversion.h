#pragma once
// The number read from a typed line: blanks skipped, then either a whole
// number in base 16, 8 or 2 after "&", or a decimal number with at most 18
// significant digits (truncated) and an optional exponent, converted to
// extended precision. Every line gives a number; whatever follows it is
// ignored.
#include <string_view>

#include "services/reals/Reals.h"

namespace attractor::services {

Real numberFromLine(std::string_view line);

}  // namespace attractor::services
