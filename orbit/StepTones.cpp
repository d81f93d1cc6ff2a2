#include "orbit/StepTones.h"

#include "services/Services.h"
#include "services/reals/Conversions.h"

namespace attractor::orbit {

std::optional<std::int16_t> stepToneFrequency(Real pitch) {
  const auto frequency = services::roundedToInt16(pitch);
  // Left out rather than an end of the program (docs/kept-behaviours.md,
  // "A step tone out of range is left out").
  if (!frequency || *frequency < services::kLowestToneHz) {
    return std::nullopt;
  }
  return frequency;
}

}  // namespace attractor::orbit
