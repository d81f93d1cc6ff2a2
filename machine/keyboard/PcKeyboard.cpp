#include "machine/keyboard/PcKeyboard.h"

#include "machine/display/Cp437.h"

namespace attractor::machine {

namespace {

// The BIOS's codes for a function key: F1..F10 run on from their make codes
// with Shift, Ctrl and Alt; F11 and F12 have codes of their own, in pairs.
constexpr int kShiftFunctionOffset = 25;  // Shift+F1 is 84
constexpr int kCtrlFunctionOffset = 35;   // Ctrl+F1 is 94
constexpr int kAltFunctionOffset = 45;    // Alt+F1 is 104
constexpr std::uint8_t kF11Code = 133;    // Shift, Ctrl, Alt add 2, 4, 6
constexpr std::uint8_t kF12Code = 134;
// Alt with the top row's keys 1..= gives 120..131.
constexpr int kAltTopRowOffset = 118;
constexpr std::uint8_t kBackspaceCode = 8;
constexpr std::uint8_t kDeleteCode = 127;  // Ctrl+Backspace
constexpr std::uint8_t kTabCode = 9;
constexpr std::uint8_t kEscapeCode = 27;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;  // Ctrl+Enter

bool isKeypadDigit(char c) {
  return (c >= '0' && c <= '9') || c == '.';
}

// The keypad's digit and point keys (0: not one).
char keypadDigit(std::uint8_t makeCode) {
  const KeyRow* row = keyRowForMakeCode(makeCode, true);
  return row != nullptr && isKeypadDigit(row->normal) ? row->normal : '\0';
}

// The keypad's operators, which type theirs whatever the locks (0: not one).
char keypadOperator(std::uint8_t makeCode) {
  const KeyRow* row = keyRowForMakeCode(makeCode, true);
  return row != nullptr && row->normal != 0 && !isKeypadDigit(row->normal) ? row->normal : '\0';
}

bool isAsciiLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char32_t lowerAscii(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

char32_t upperAscii(char32_t c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// The main block's key at a place that types a character on the US layout.
const KeyRow* findCharacterKey(std::uint8_t makeCode) {
  const KeyRow* row = keyRowForMakeCode(makeCode, false);
  return row != nullptr && row->normal != 0 ? row : nullptr;
}

KeyPress queued(KeyPress press, std::uint8_t charCode, std::uint8_t scanCode) {
  press.charCode = charCode;
  press.scanCode = scanCode;
  press.queues = true;
  return press;
}

}  // namespace

KeyPress pcKeyPress(std::uint8_t makeCode, Modifiers modifiers) {
  KeyPress press{makeCode, modifiers, 0, 0, false};
  const bool shift = modifiers.shift;
  const bool ctrl = modifiers.ctrl;
  const bool alt = modifiers.alt;

  if (makeCode >= code(MakeCode::F1) && makeCode <= code(MakeCode::F10)) {
    const int offset = alt ? kAltFunctionOffset : ctrl ? kCtrlFunctionOffset : shift ? kShiftFunctionOffset : 0;
    return queued(press, 0, static_cast<std::uint8_t>(makeCode + offset));
  }
  if (makeCode == code(MakeCode::F11) || makeCode == code(MakeCode::F12)) {
    const int base = makeCode == code(MakeCode::F11) ? kF11Code : kF12Code;
    const int offset = alt ? 6 : ctrl ? 4 : shift ? 2 : 0;
    return queued(press, 0, static_cast<std::uint8_t>(base + offset));
  }
  switch (static_cast<MakeCode>(makeCode)) {
    case MakeCode::Escape:
      return queued(press, kEscapeCode, makeCode);
    case MakeCode::Backspace:
      return queued(press, ctrl ? kDeleteCode : kBackspaceCode, makeCode);
    case MakeCode::Tab:
      return shift ? queued(press, 0, makeCode) : queued(press, kTabCode, makeCode);
    case MakeCode::Enter:
      return queued(press, ctrl ? kLineFeed : kCarriageReturn, makeCode);
    case MakeCode::Home:
    case MakeCode::Up:
    case MakeCode::PageUp:
    case MakeCode::Left:
    case MakeCode::Right:
    case MakeCode::End:
    case MakeCode::Down:
    case MakeCode::PageDown:
    case MakeCode::Insert:
    case MakeCode::Delete:
      // Cursor and editing keys: the keypad's codes, no character.
      return queued(press, 0, makeCode);
    default:
      break;
  }
  const KeyRow* key = findCharacterKey(makeCode);
  if (key == nullptr) {
    return press;  // modifiers, locks and keys this layout leaves out
  }
  if (alt) {
    if (makeCode >= code(MakeCode::Digit1) && makeCode <= code(MakeCode::Equal)) {  // Alt with the top row
      return queued(press, 0, static_cast<std::uint8_t>(makeCode + kAltTopRowOffset));
    }
    return queued(press, 0, makeCode);
  }
  if (ctrl) {
    if (makeCode == code(MakeCode::Digit2)) {  // Ctrl+2 is the NUL character
      return queued(press, 0, makeCode);
    }
    return key->ctrl == 0 ? press : queued(press, key->ctrl, makeCode);
  }
  return queued(press, static_cast<std::uint8_t>(shift ? key->shifted : key->normal), makeCode);
}

std::optional<NamedKey> keyForName(std::string_view name) {
  for (const KeyRow& row : keyTable()) {
    if (!row.name.empty() && row.name == name) {
      // By name, Pause is the key without Ctrl (scripts say Ctrl+Break for the other).
      return NamedKey{makeCodeOfKey(row, false), row.keypad};
    }
  }
  return std::nullopt;
}

HostKeyEvent hostKeyEventFor(const KeyRow& row, Modifiers modifiers, bool numLock, bool capsLock) {
  HostKeyEvent event;
  event.makeCode = makeCodeOfKey(row, modifiers.ctrl);
  event.keypad = row.keypad;
  event.modifiers = modifiers;
  event.numLock = numLock;
  event.capsLock = capsLock;
  return event;
}

KeyPress pcKeyPressFor(const HostKeyEvent& event) {
  const std::uint8_t make = event.makeCode;
  const Modifiers& mods = event.modifiers;
  KeyPress press{make, mods, 0, 0, false};
  if (event.keypad) {
    if (make == code(MakeCode::Enter)) {
      return pcKeyPress(make, mods);
    }
    if (mods.alt) {
      return press;  // Alt with the keypad composes codes on a PC; not offered here
    }
    if (const char op = keypadOperator(make); op != 0) {
      return queued(press, static_cast<std::uint8_t>(op), make);
    }
    const char digit = keypadDigit(make);
    if (digit != 0 && event.numLock != mods.shift && !mods.ctrl) {
      return queued(press, static_cast<std::uint8_t>(digit), make);
    }
    if (make == code(MakeCode::Keypad5)) {
      return press;  // the keypad's 5 has no cursor meaning
    }
    return pcKeyPress(make, mods);  // the cursor and editing keys
  }
  const bool characterKey = findCharacterKey(make) != nullptr || event.text != 0 || event.keySymbol != 0;
  if (!characterKey) {
    return pcKeyPress(make, mods);  // keys without a character keep the PC's codes
  }
  if (mods.alt) {
    return pcKeyPress(make, mods);  // Alt gives the position's scan code and no character
  }
  if (mods.ctrl) {
    // Ctrl with a letter of the user's layout is its control code.
    const char32_t letter = lowerAscii(event.keySymbol != 0 ? event.keySymbol : event.text);
    if (letter >= 'a' && letter <= 'z') {
      return queued(press, static_cast<std::uint8_t>(letter - 'a' + 1), make);
    }
    return pcKeyPress(make, mods);
  }
  char32_t character = event.text;
  if (character == 0 && event.keySymbol != 0) {
    // No text from the host: the key's own symbol, with Shift and Caps
    // Lock for letters; other symbols need the host's text to shift.
    if (isAsciiLetter(event.keySymbol)) {
      character = mods.shift != event.capsLock ? upperAscii(event.keySymbol) : lowerAscii(event.keySymbol);
    } else if (!mods.shift) {
      character = event.keySymbol;
    } else {
      return pcKeyPress(make, mods);
    }
  }
  if (character == 0) {
    return press;  // a dead key: the character comes with the next key
  }
  return queued(press, cp437CodeFor(character), make);
}

KeyPress composedPress(std::uint8_t charCode) {
  return KeyPress{code(MakeCode::Alt), {}, charCode, 0, true};
}

HostKeyEvent usLayoutEvent(std::uint8_t makeCode, bool keypad, Modifiers modifiers, bool numLock, bool capsLock) {
  HostKeyEvent event{makeCode, keypad, modifiers, numLock, capsLock, 0, 0};
  if (keypad) {
    const char op = keypadOperator(makeCode);
    const char digit = keypadDigit(makeCode);
    if (op != 0) {
      event.text = static_cast<char32_t>(op);
    } else if (digit != 0 && numLock != modifiers.shift) {
      event.text = static_cast<char32_t>(digit);
    }
    return event;
  }
  const KeyRow* key = findCharacterKey(makeCode);
  if (key == nullptr) {
    return event;
  }
  event.keySymbol = static_cast<char32_t>(key->normal);
  if (!modifiers.ctrl && !modifiers.alt) {
    const bool letter = isAsciiLetter(static_cast<char32_t>(key->normal));
    const bool shifted = letter ? modifiers.shift != capsLock : modifiers.shift;
    event.text = static_cast<char32_t>(shifted ? key->shifted : key->normal);
  }
  return event;
}

std::optional<TypedKey> keyForCharacter(char c) {
  for (const KeyRow& key : keyTable()) {
    if (key.keypad || key.normal == 0) {
      continue;
    }
    if (key.normal == c) {
      return TypedKey{code(key.make), false};
    }
    if (key.shifted == c) {
      return TypedKey{code(key.make), true};
    }
  }
  return std::nullopt;
}

}  // namespace attractor::machine
