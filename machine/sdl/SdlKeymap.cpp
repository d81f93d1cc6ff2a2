#include "machine/sdl/SdlKeymap.h"

namespace attractor::machine {

namespace {

std::optional<std::uint8_t> makeCodeFor(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) {
    return static_cast<std::uint8_t>(2 + (s - SDL_SCANCODE_1));
  }
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) {
    return static_cast<std::uint8_t>(59 + (s - SDL_SCANCODE_F1));
  }
  // Letters by their place on the PC keyboard.
  static constexpr std::uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
    return kLetters[s - SDL_SCANCODE_A];
  }
  switch (s) {
    case SDL_SCANCODE_0:
      return 11;
    case SDL_SCANCODE_MINUS:
      return 12;
    case SDL_SCANCODE_EQUALS:
      return 13;
    case SDL_SCANCODE_ESCAPE:
      return 1;
    case SDL_SCANCODE_BACKSPACE:
      return 14;
    case SDL_SCANCODE_TAB:
      return 15;
    case SDL_SCANCODE_LEFTBRACKET:
      return 26;
    case SDL_SCANCODE_RIGHTBRACKET:
      return 27;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return 28;
    case SDL_SCANCODE_SEMICOLON:
      return 39;
    case SDL_SCANCODE_APOSTROPHE:
      return 40;
    case SDL_SCANCODE_GRAVE:
      return 41;
    case SDL_SCANCODE_BACKSLASH:
      return 43;
    case SDL_SCANCODE_COMMA:
      return 51;
    case SDL_SCANCODE_PERIOD:
      return 52;
    case SDL_SCANCODE_SLASH:
      return 53;
    case SDL_SCANCODE_SPACE:
      return 57;
    case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_PAUSE:
      return kMakeScrollLockBreak;
    case SDL_SCANCODE_F11:
      return 87;
    case SDL_SCANCODE_F12:
      return 88;
    // The separate cursor and editing keys give their keypad counterparts.
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_KP_7:
      return 71;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8:
      return 72;
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_KP_9:
      return 73;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4:
      return 75;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6:
      return 77;
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_KP_1:
      return 79;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2:
      return 80;
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_KP_3:
      return 81;
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_KP_0:
      return 82;
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_KP_PERIOD:
      return 83;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<HostKey> pcKeyForHost(SDL_Scancode scancode, Uint16 sdlModifiers) {
  const auto make = makeCodeFor(scancode);
  if (!make) {
    return std::nullopt;
  }
  const Modifiers modifiers{(sdlModifiers & KMOD_SHIFT) != 0, (sdlModifiers & KMOD_CTRL) != 0,
                            (sdlModifiers & KMOD_ALT) != 0};
  // Pause is only the Break key when Ctrl is held.
  if (scancode == SDL_SCANCODE_PAUSE && !modifiers.ctrl) {
    return std::nullopt;
  }
  return HostKey{*make, modifiers};
}

}  // namespace attractor::machine
