#pragma once
// What the logic waits in, as the services see it: which keys it can take
// at this moment. It follows the logic's key waits and polls, never the
// screen.
#include <cstdint>
#include <string_view>

namespace attractor::machine {

enum class InputState : std::uint8_t {
  title,
  viewMenu,
  soundMenu,
  number,  // the six numbers' entry
  run,
  busy,  // nothing the user can answer: decorations, the exit's tones
  ended,
};

// The keys the logic answers in each state, besides F1, which ends the
// program from any of them: key values as a keyboard event gives them, one
// space between ("any" for any key). The page offers these as touch keys.
constexpr std::string_view inputStateKeys(InputState state) {
  switch (state) {
    case InputState::title:
      return "any";
    case InputState::viewMenu:
      return "1 2 3 x";
    case InputState::soundMenu:
      return "0 1 x";
    case InputState::number:
      return "1 2 3 4 5 6 7 8 9 0 . - + E D Backspace Escape Enter";
    case InputState::run:
      return "s f Escape";
    case InputState::busy:
    case InputState::ended:
      return "";
  }
  return "";
}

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
