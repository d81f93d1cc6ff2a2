#pragma once
// Physical keys of the host keyboard (SDL scancodes, US layout) as PC make codes.
#include <SDL.h>

#include <cstdint>
#include <optional>

#include "machine/PcKeyboard.h"

namespace attractor::machine {

// The PC key behind a host key press, with its modifiers; nothing for keys
// the PC keyboard does not have.
struct HostKey {
  std::uint8_t makeCode;
  Modifiers modifiers;
};
std::optional<HostKey> pcKeyForHost(SDL_Scancode scancode, Uint16 sdlModifiers);

}  // namespace attractor::machine
