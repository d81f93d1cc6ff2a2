#include "machine/sdl/SdlKeymap.h"

namespace attractor::machine {

std::optional<HostKeyEvent> hostKeyEvent(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 sdlModifiers) {
  // SDL's scancodes are the keys' USB HID usages.
  const KeyRow* row = keyRowForUsage(static_cast<std::uint32_t>(scancode));
  if (row == nullptr) {
    return std::nullopt;
  }
  // Right Alt is AltGr on layouts that have one: it picks characters, so it
  // is not the PC's Alt.
  const Modifiers modifiers{(sdlModifiers & KMOD_SHIFT) != 0, (sdlModifiers & KMOD_CTRL) != 0,
                            (sdlModifiers & KMOD_LALT) != 0};
  HostKeyEvent event =
      hostKeyEventFor(*row, modifiers, (sdlModifiers & KMOD_NUM) != 0, (sdlModifiers & KMOD_CAPS) != 0);
  // Key codes of keys without a character carry SDL's scancode flag.
  const bool printable = keycode >= 0x20 && keycode != 0x7F && (keycode & SDLK_SCANCODE_MASK) == 0;
  event.keySymbol = printable && !event.keypad ? static_cast<char32_t>(keycode) : 0;
  return event;
}

}  // namespace attractor::machine
