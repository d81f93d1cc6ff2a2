#pragma once
// The window's drawing setting, ATTRACTOR_DRAWING or --drawing: surface or
// renderer. Any other value is named in one line (its bytes made safe for a
// terminal) and the way is chosen as usual; a command line refuses it.
#include <string>
#include <string_view>

#include "machine/sdl/Drawing.h"
#include "programs/TerminalText.h"

namespace attractor {

struct DrawingSetting {
  machine::Drawing drawing = machine::Drawing::detect;
  std::string problem;  // what is wrong with the value; empty when it was taken
  std::string refusal;  // the problem and what is done instead
};

inline DrawingSetting drawingSetting(std::string_view name, std::string_view value) {
  if (value.empty()) {
    return {};
  }
  if (value == "surface") {
    return {machine::Drawing::surface, {}, {}};
  }
  if (value == "renderer") {
    return {machine::Drawing::renderer, {}, {}};
  }
  const std::string problem = std::string(name) + " can only be surface or renderer, not '" + terminalSafe(value) + "'";
  return {machine::Drawing::detect, problem, problem + "; the way of drawing is chosen as usual"};
}

}  // namespace attractor
