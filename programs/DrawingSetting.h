#pragma once
// The window's drawing setting, ATTRACTOR_DRAWING: surface or renderer. Any
// other value is named in one line (its bytes made safe for a terminal) and
// the way is chosen as usual.
#include <string>
#include <string_view>

#include "machine/sdl/Drawing.h"
#include "programs/TerminalText.h"

namespace attractor {

struct DrawingSetting {
  machine::Drawing drawing = machine::Drawing::detect;
  std::string refusal;  // empty when the value was taken
};

inline DrawingSetting drawingSetting(std::string_view name, std::string_view value) {
  if (value.empty()) {
    return {};
  }
  if (value == "surface") {
    return {machine::Drawing::surface, {}};
  }
  if (value == "renderer") {
    return {machine::Drawing::renderer, {}};
  }
  return {machine::Drawing::detect, std::string(name) + " can only be surface or renderer, not '" +
                                        terminalSafe(value) + "'; the way of drawing is chosen as usual"};
}

}  // namespace attractor
