#include "orbit/StepTones.h"

#include "services/Conversions.h"

namespace attractor::orbit {

std::optional<std::int16_t> stepToneFrequency(const Orbiter& o) {
  Real s = o.y + o.x;
  s = s + o.z;
  Real f = s * services::fromInt16(10);
  f = f + services::fromInt16(440);
  const auto frequency = services::roundedToInt16(f);
  if (!frequency || *frequency < kLowestToneHz) {
    return std::nullopt;
  }
  return frequency;
}

}  // namespace attractor::orbit
