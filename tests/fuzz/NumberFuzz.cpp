// libFuzzer target: any typed line converts without a crash or a sanitizer
// report, and always to a number (finite, never NaN).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/reals/NumberConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kLineLength = 255;  // the longest line the editor keeps
  const std::string_view line(reinterpret_cast<const char*>(data), size < kLineLength ? size : kLineLength);
  const attractor::services::Real value = attractor::services::numberFromLine(line);
  if (!std::isfinite(value)) {
    std::abort();
  }
  return 0;
}
