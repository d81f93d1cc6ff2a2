#include "machine/web/WebKeymap.h"

#include "machine/Utf8.h"

namespace attractor::machine {

namespace {

struct Place {
  std::string_view code;
  std::uint8_t makeCode;
};

// KeyboardEvent.code names the key's place on a US keyboard.
constexpr Place kPlaces[] = {
    {"Escape", 1},
    {"Minus", 12},
    {"Equal", 13},
    {"Backspace", 14},
    {"Tab", 15},
    {"BracketLeft", 26},
    {"BracketRight", 27},
    {"Enter", kMakeEnter},
    {"Semicolon", 39},
    {"Quote", 40},
    {"Backquote", 41},
    {"Backslash", 43},
    {"IntlBackslash", 86},
    {"CapsLock", kMakeCapsLock},
    {"NumLock", kMakeNumLock},
    {"Comma", 51},
    {"Period", 52},
    {"Slash", 53},
    {"Space", 57},
    {"ScrollLock", kMakeScrollLockBreak},
    {"Pause", kMakeScrollLockBreak},
    {"F11", 87},
    {"F12", 88},
    {"Home", 71},
    {"ArrowUp", 72},
    {"PageUp", 73},
    {"ArrowLeft", 75},
    {"ArrowRight", 77},
    {"End", 79},
    {"ArrowDown", 80},
    {"PageDown", 81},
    {"Insert", 82},
    {"Delete", 83},
    {"Digit0", 11},
    {"KeyQ", 16},
    {"KeyW", 17},
    {"KeyE", 18},
    {"KeyR", 19},
    {"KeyT", 20},
    {"KeyY", 21},
    {"KeyU", 22},
    {"KeyI", 23},
    {"KeyO", 24},
    {"KeyP", 25},
    {"KeyA", 30},
    {"KeyS", 31},
    {"KeyD", 32},
    {"KeyF", 33},
    {"KeyG", 34},
    {"KeyH", 35},
    {"KeyJ", 36},
    {"KeyK", 37},
    {"KeyL", 38},
    {"KeyZ", 44},
    {"KeyX", 45},
    {"KeyC", 46},
    {"KeyV", 47},
    {"KeyB", 48},
    {"KeyN", 49},
};

constexpr Place kKeypad[] = {
    {"Numpad7", 71},
    {"Numpad8", 72},
    {"Numpad9", 73},
    {"NumpadSubtract", kMakeKeypadMinus},
    {"Numpad4", 75},
    {"Numpad5", 76},
    {"Numpad6", 77},
    {"NumpadAdd", kMakeKeypadPlus},
    {"Numpad1", 79},
    {"Numpad2", 80},
    {"Numpad3", 81},
    {"Numpad0", 82},
    {"NumpadDecimal", 83},
    {"NumpadComma", 83},
    {"NumpadMultiply", kMakeKeypadMultiply},
    {"NumpadDivide", kMakeKeypadDivide},
    {"NumpadEnter", kMakeEnter},
    {"NumpadEqual", 13},
};

std::optional<std::uint8_t> makeCodeOf(std::string_view code) {
  // Digit1..Digit9 and F1..F10 run in order on the PC too.
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '1' && code[5] <= '9') {
    return static_cast<std::uint8_t>(2 + (code[5] - '1'));
  }
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    const int n = code.size() == 2 ? code[1] - '0' : (code[1] - '0') * 10 + (code[2] - '0');
    if (n >= 1 && n <= 10) {
      return static_cast<std::uint8_t>(59 + (n - 1));
    }
  }
  for (const Place& p : kPlaces) {
    if (p.code == code) {
      return p.makeCode;
    }
  }
  return std::nullopt;
}

std::optional<std::uint8_t> keypadMakeCodeOf(std::string_view code) {
  for (const Place& p : kKeypad) {
    if (p.code == code) {
      return p.makeCode;
    }
  }
  return std::nullopt;
}

}  // namespace

char32_t characterOfKey(std::string_view key) {
  const Utf8Character first = firstUtf8Character(key);
  return first.length == key.size() ? first.character : 0;  // a named key is more than one
}

std::optional<HostKeyEvent> browserKeyEvent(std::string_view code, std::string_view key, BrowserModifiers modifiers) {
  const auto keypadMake = keypadMakeCodeOf(code);
  auto make = keypadMake ? keypadMake : makeCodeOf(code);
  if (!make) {
    return std::nullopt;
  }
  // AltGr arrives as Ctrl and Alt on some systems: it only picks characters.
  const bool altGraph = modifiers.altGraph;
  const Modifiers pcModifiers{modifiers.shift, modifiers.ctrl && !altGraph, modifiers.alt && !altGraph};
  if (code == "Pause" && !pcModifiers.ctrl) {
    make = kMakePause;  // the key is Break only with Ctrl
  }
  HostKeyEvent event;
  event.makeCode = *make;
  event.keypad = keypadMake.has_value();
  event.modifiers = pcModifiers;
  event.numLock = modifiers.numLock;
  event.capsLock = modifiers.capsLock;
  if (!event.keypad) {
    // What the layout typed, Shift, Caps Lock and AltGr applied (with Ctrl
    // held, the key's own letter); control characters are no text.
    const char32_t typed = characterOfKey(key);
    event.text = typed >= 0x20 && typed != 0x7F ? typed : 0;
  }
  return event;
}

}  // namespace attractor::machine
