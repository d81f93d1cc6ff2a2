#include "machine/sdl/SdlKeymap.h"

#include "machine/Utf8.h"

namespace attractor::machine {

namespace {

std::optional<std::uint8_t> keypadMakeCode(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_KP_7:
      return 71;
    case SDL_SCANCODE_KP_8:
      return 72;
    case SDL_SCANCODE_KP_9:
      return 73;
    case SDL_SCANCODE_KP_MINUS:
      return kMakeKeypadMinus;
    case SDL_SCANCODE_KP_4:
      return 75;
    case SDL_SCANCODE_KP_5:
      return 76;
    case SDL_SCANCODE_KP_6:
      return 77;
    case SDL_SCANCODE_KP_PLUS:
      return kMakeKeypadPlus;
    case SDL_SCANCODE_KP_1:
      return 79;
    case SDL_SCANCODE_KP_2:
      return 80;
    case SDL_SCANCODE_KP_3:
      return 81;
    case SDL_SCANCODE_KP_0:
      return 82;
    case SDL_SCANCODE_KP_PERIOD:
    case SDL_SCANCODE_KP_COMMA:
      return 83;
    case SDL_SCANCODE_KP_MULTIPLY:
      return kMakeKeypadMultiply;
    case SDL_SCANCODE_KP_DIVIDE:
      return kMakeKeypadDivide;
    case SDL_SCANCODE_KP_ENTER:
      return kMakeEnter;
    default:
      return std::nullopt;
  }
}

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
      return kMakeEnter;
    case SDL_SCANCODE_SEMICOLON:
      return 39;
    case SDL_SCANCODE_APOSTROPHE:
      return 40;
    case SDL_SCANCODE_GRAVE:
      return 41;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:  // the same place on ISO keyboards
      return 43;
    case SDL_SCANCODE_NONUSBACKSLASH:  // the ISO keyboard's extra key beside left Shift
      return 86;
    case SDL_SCANCODE_CAPSLOCK:
      return kMakeCapsLock;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return kMakeNumLock;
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
    // The separate cursor and editing keys have the make codes of their
    // keypad counterparts (and give the same codes).
    case SDL_SCANCODE_HOME:
      return 71;
    case SDL_SCANCODE_UP:
      return 72;
    case SDL_SCANCODE_PAGEUP:
      return 73;
    case SDL_SCANCODE_LEFT:
      return 75;
    case SDL_SCANCODE_RIGHT:
      return 77;
    case SDL_SCANCODE_END:
      return 79;
    case SDL_SCANCODE_DOWN:
      return 80;
    case SDL_SCANCODE_PAGEDOWN:
      return 81;
    case SDL_SCANCODE_INSERT:
      return 82;
    case SDL_SCANCODE_DELETE:
      return 83;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<HostKeyEvent> hostKeyEvent(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 sdlModifiers) {
  const auto keypadMake = keypadMakeCode(scancode);
  auto make = keypadMake ? keypadMake : makeCodeFor(scancode);
  if (!make) {
    return std::nullopt;
  }
  // Right Alt is AltGr on layouts that have one: it picks characters, so it
  // is not the PC's Alt.
  const Modifiers modifiers{(sdlModifiers & KMOD_SHIFT) != 0, (sdlModifiers & KMOD_CTRL) != 0,
                            (sdlModifiers & KMOD_LALT) != 0};
  if (scancode == SDL_SCANCODE_PAUSE && !modifiers.ctrl) {
    make = kMakePause;  // the key is Break only with Ctrl
  }
  HostKeyEvent event;
  event.makeCode = *make;
  event.keypad = keypadMake.has_value();
  event.modifiers = modifiers;
  event.numLock = (sdlModifiers & KMOD_NUM) != 0;
  event.capsLock = (sdlModifiers & KMOD_CAPS) != 0;
  // Key codes of keys without a character carry SDL's scancode flag.
  const bool printable = keycode >= 0x20 && keycode != 0x7F && (keycode & SDLK_SCANCODE_MASK) == 0;
  event.keySymbol = printable && !event.keypad ? static_cast<char32_t>(keycode) : 0;
  return event;
}

char32_t firstCharacter(std::string_view utf8) {
  return firstUtf8Character(utf8).character;
}

}  // namespace attractor::machine
