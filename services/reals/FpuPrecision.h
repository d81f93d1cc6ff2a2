#pragma once
// The x87 rounds every extended operation to the significand its precision
// control names, and threads do not all start at 64 bits: Windows starts
// the threads it makes (and those of its sound and window callbacks) at 53
// bits. Every thread that computes with reals sets the FPU's precision to
// 64 bits and its rounding to nearest first; the exception masks stay as
// they are. With the software type there is nothing to set.
#include <cstdint>

#include "services/reals/Reals.h"

namespace attractor::services {

#if defined(ATTRACTOR_REALS_IN_SOFTWARE)

inline void useExtendedPrecision() {}

#else

inline constexpr std::uint16_t kPrecisionAndRounding = 0x0F00;  // precision control, rounding control
inline constexpr std::uint16_t kExtendedToNearest = 0x0300;     // 64 bits, to nearest

inline std::uint16_t fpuControlWord() {
  std::uint16_t control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  return control;
}

inline void setFpuControlWord(std::uint16_t control) {
  asm volatile("fldcw %0" : : "m"(control) : "memory");
}

inline void useExtendedPrecision() {
  const std::uint16_t control = fpuControlWord();
  const auto wanted = static_cast<std::uint16_t>((control & ~kPrecisionAndRounding) | kExtendedToNearest);
  if (wanted != control) {
    setFpuControlWord(wanted);
  }
}

#endif

// Constructed first in whatever a thread computes with, so the precision is
// set before any real is.
struct ExtendedPrecisionOnThisThread {
  ExtendedPrecisionOnThisThread() { useExtendedPrecision(); }
};

}  // namespace attractor::services
