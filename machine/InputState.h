#pragma once
// What the logic waits in, as the services see it: which keys it can take
// at this moment. It follows the logic's key waits and polls, never the
// screen.
#include <cstdint>
#include <string_view>

namespace attractor::machine {

enum class InputState : std::uint8_t {
  title,      // any key goes on
  viewMenu,   // 1, 2, 3, x
  soundMenu,  // 0, 1, x
  number,     // number entry: digits . - + E D, Backspace, Escape, Enter
  run,        // s, f, Escape
  busy,       // nothing the user can answer: decorations, the exit's tones
  ended,
};

// The state's name as the page and the logs write it.
constexpr std::string_view inputStateName(InputState state) {
  switch (state) {
    case InputState::title:
      return "title";
    case InputState::viewMenu:
      return "view-menu";
    case InputState::soundMenu:
      return "sound-menu";
    case InputState::number:
      return "number";
    case InputState::run:
      return "run";
    case InputState::busy:
      return "busy";
    case InputState::ended:
      return "ended";
  }
  return "busy";
}

}  // namespace attractor::machine
