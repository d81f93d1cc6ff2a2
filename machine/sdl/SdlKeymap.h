#pragma once
// Host key presses (SDL key events) as PC key events: the make code of the
// key's position on a PC keyboard, whether it is on the numeric keypad, the
// modifiers and locks, and the layout's symbol on the key. The character
// the layout types comes separately, from SDL's text input.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/keyboard/PcKeyboard.h"

namespace attractor::machine {

// Nothing for keys the PC keyboard does not have. Pause is the Break key
// when Ctrl is held, and Pause (MakeCode::Pause) otherwise.
std::optional<HostKeyEvent> hostKeyEvent(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 sdlModifiers);

}  // namespace attractor::machine
