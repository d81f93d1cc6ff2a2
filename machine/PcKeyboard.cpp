/*
 * Translates key presses into the character and scan code pair a PC BIOS would queue. pcKeyPress
 * works from the key's position on a US layout; pcKeyPressFor prefers the text or symbol the host
 * reports and falls back on pcKeyPress where there is none or the position decides. usLayoutEvent
 * goes the other way, building the event a US keyboard would cause, and the two lookups find keys
 * by name or by character. It is all stateless, working from constant tables.
 */
#include "machine/PcKeyboard.h"

#include <array>

#include "machine/Cp437.h"

namespace attractor::machine {

namespace {

// One row per key of the main block that types a character.
struct CharacterKey {
  std::uint8_t makeCode;
  char normal;
  char shifted;
  std::uint8_t ctrl;  // 0: Ctrl with this key queues nothing
};

constexpr std::array<CharacterKey, 48> kCharacterKeys = {{
    {2, '1', '!', 0},   {3, '2', '@', 0},    {4, '3', '#', 0},   {5, '4', '$', 0},   {6, '5', '%', 0},
    {7, '6', '^', 30},  {8, '7', '&', 0},    {9, '8', '*', 0},   {10, '9', '(', 0},  {11, '0', ')', 0},
    {12, '-', '_', 31}, {13, '=', '+', 0},   {16, 'q', 'Q', 17}, {17, 'w', 'W', 23}, {18, 'e', 'E', 5},
    {19, 'r', 'R', 18}, {20, 't', 'T', 20},  {21, 'y', 'Y', 25}, {22, 'u', 'U', 21}, {23, 'i', 'I', 9},
    {24, 'o', 'O', 15}, {25, 'p', 'P', 16},  {26, '[', '{', 27}, {27, ']', '}', 29}, {30, 'a', 'A', 1},
    {31, 's', 'S', 19}, {32, 'd', 'D', 4},   {33, 'f', 'F', 6},  {34, 'g', 'G', 7},  {35, 'h', 'H', 8},
    {36, 'j', 'J', 10}, {37, 'k', 'K', 11},  {38, 'l', 'L', 12}, {39, ';', ':', 0},  {40, '\'', '"', 0},
    {41, '`', '~', 0},  {43, '\\', '|', 28}, {44, 'z', 'Z', 26}, {45, 'x', 'X', 24}, {46, 'c', 'C', 3},
    {47, 'v', 'V', 22}, {48, 'b', 'B', 2},   {49, 'n', 'N', 14}, {50, 'm', 'M', 13}, {51, ',', '<', 0},
    {52, '.', '>', 0},  {53, '/', '?', 0},   {57, ' ', ' ', 32},
}};

struct Name {
  std::string_view name;
  NamedKey key;
};

// Names beginning with KP carry true because the keypad shares make codes with the cursor keys:
// Home and KP7 are both 71, and only the flag tells them apart.
constexpr std::array<Name, 46> kNamedKeys = {{
    {"Esc", {1, false}},
    {"Backspace", {14, false}},
    {"Tab", {15, false}},
    {"Enter", {28, false}},
    {"Space", {57, false}},
    {"Home", {71, false}},
    {"Up", {72, false}},
    {"PageUp", {73, false}},
    {"Left", {75, false}},
    {"Right", {77, false}},
    {"End", {79, false}},
    {"Down", {80, false}},
    {"PageDown", {81, false}},
    {"Insert", {82, false}},
    {"Delete", {83, false}},
    {"F1", {59, false}},
    {"F2", {60, false}},
    {"F3", {61, false}},
    {"F4", {62, false}},
    {"F5", {63, false}},
    {"F6", {64, false}},
    {"F7", {65, false}},
    {"F8", {66, false}},
    {"F9", {67, false}},
    {"F10", {68, false}},
    {"F11", {87, false}},
    {"F12", {88, false}},
    {"NumLock", {kMakeNumLock, false}},
    {"CapsLock", {kMakeCapsLock, false}},
    {"Pause", {kMakePause, false}},
    {"KP0", {82, true}},
    {"KP1", {79, true}},
    {"KP2", {80, true}},
    {"KP3", {81, true}},
    {"KP4", {75, true}},
    {"KP5", {76, true}},
    {"KP6", {77, true}},
    {"KP7", {71, true}},
    {"KP8", {72, true}},
    {"KP9", {73, true}},
    {"KP.", {83, true}},
    {"KP-", {kMakeKeypadMinus, true}},
    {"KP+", {kMakeKeypadPlus, true}},
    {"KP*", {kMakeKeypadMultiply, true}},
    {"KP/", {kMakeKeypadDivide, true}},
    {"KPEnter", {kMakeEnter, true}},
}};

// The keypad's digit and point keys, by make code 71..83 (0: not one).
constexpr std::array<char, 13> kKeypadDigits = {'7', '8', '9', 0, '4', '5', '6', 0, '1', '2', '3', '0', '.'};

// Make code 79 gives index 8, which is '1'. The range check must come first, as a code below 71
// would make the index wrap; 74 and 78 are in range but hold 0, since they type no digit.
char keypadDigit(std::uint8_t makeCode) {
  if (makeCode < 71 || makeCode > 83) {
    return 0;
  }
  return kKeypadDigits[static_cast<std::size_t>(makeCode - 71)];
}

char keypadOperator(std::uint8_t makeCode) {
  switch (makeCode) {
    case kMakeKeypadMultiply:
      return '*';
    case kMakeKeypadMinus:
      return '-';
    case kMakeKeypadPlus:
      return '+';
    case kMakeKeypadDivide:
      return '/';
    default:
      return 0;
  }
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

const CharacterKey* findCharacterKey(std::uint8_t makeCode) {
  for (const auto& key : kCharacterKeys) {
    if (key.makeCode == makeCode) {
      return &key;
    }
  }
  return nullptr;
}

// Works on a copy, keeping the make code and modifiers. A press that does not pass through here
// keeps queues false, which is how the callers say that nothing is queued.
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

  if (makeCode >= 59 && makeCode <= 68) {  // F1..F10
    // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift. F1 (59) gives 59 plain,
    // 84 with Shift, 94 with Ctrl and 104 with Alt.
    const int offset = alt ? 45 : ctrl ? 35 : shift ? 25 : 0;
    return queued(press, 0, static_cast<std::uint8_t>(makeCode + offset));
  }
  if (makeCode == 87 || makeCode == 88) {  // F11, F12
    // These two keys have a base of their own instead of an offset from the make code: F11 gives
    // 133, 135, 137 or 139 for plain, Shift, Ctrl or Alt, and F12 one more than each.
    const int base = makeCode == 87 ? 133 : 134;
    const int offset = alt ? 6 : ctrl ? 4 : shift ? 2 : 0;
    return queued(press, 0, static_cast<std::uint8_t>(base + offset));
  }
  switch (makeCode) {
    case 1:  // Escape
      return queued(press, 27, makeCode);
    case 14:  // Backspace
      return queued(press, ctrl ? 127 : 8, makeCode);
    case 15:  // Tab
      // Shift+Tab keeps the scan code but has no character, which is what sets it apart from a
      // plain Tab.
      return shift ? queued(press, 0, 15) : queued(press, 9, makeCode);
    case 28:  // Enter
      return queued(press, ctrl ? 10 : 13, makeCode);
    case 71:
    case 72:
    case 73:
    case 75:
    case 77:
    case 79:
    case 80:
    case 81:
    case 82:
    case 83:
      // Cursor and editing keys: the keypad's codes, no character.
      return queued(press, 0, makeCode);
    default:
      break;
  }
  const CharacterKey* key = findCharacterKey(makeCode);
  if (key == nullptr) {
    return press;  // modifiers, locks and keys this layout leaves out
  }
  if (alt) {
    if (makeCode >= 2 && makeCode <= 13) {  // Alt with the top row
      // The top row moves to scan codes 120..131 (Alt+1 is 2 + 118 = 120), while the other
      // character keys keep their make code.
      return queued(press, 0, static_cast<std::uint8_t>(makeCode + 118));
    }
    return queued(press, 0, makeCode);
  }
  if (ctrl) {
    // Has to precede the table lookup: the ctrl entry of this key is 0, which below means that
    // nothing is queued.
    if (makeCode == 3) {  // Ctrl+2 is the NUL character
      return queued(press, 0, 3);
    }
    return key->ctrl == 0 ? press : queued(press, key->ctrl, makeCode);
  }
  return queued(press, static_cast<std::uint8_t>(shift ? key->shifted : key->normal), makeCode);
}

std::optional<NamedKey> keyForName(std::string_view name) {
  for (const auto& entry : kNamedKeys) {
    if (entry.name == name) {
      return entry.key;
    }
  }
  return std::nullopt;
}

KeyPress pcKeyPressFor(const HostKeyEvent& event) {
  const std::uint8_t make = event.makeCode;
  const Modifiers& mods = event.modifiers;
  KeyPress press{make, mods, 0, 0, false};
  // The keypad is settled first, since its make codes overlap those of the cursor keys and only
  // this flag separates them.
  if (event.keypad) {
    if (make == kMakeEnter) {
      return pcKeyPress(make, mods);
    }
    if (mods.alt) {
      return press;  // Alt with the keypad composes codes on a PC; not offered here
    }
    if (const char op = keypadOperator(make); op != 0) {
      return queued(press, static_cast<std::uint8_t>(op), make);
    }
    const char digit = keypadDigit(make);
    // Shift inverts NumLock. Make code 79 with NumLock on queues '1'; with Shift held as well it
    // goes on to pcKeyPress and queues the cursor code 79 without a character.
    if (digit != 0 && event.numLock != mods.shift && !mods.ctrl) {
      return queued(press, static_cast<std::uint8_t>(digit), make);
    }
    if (make == 76) {
      return press;  // the keypad's 5 has no cursor meaning
    }
    return pcKeyPress(make, mods);  // the cursor and editing keys
  }
  // A key missing from the US table still counts when the host gives it text or a symbol, so keys
  // found only on other layouts are not dropped by pcKeyPress.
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
      // The letter counts, not the position: a layout with 'q' at make code 30 queues 17 here,
      // where the US table would give 1 for 'a'.
      return queued(press, static_cast<std::uint8_t>(letter - 'a' + 1), make);
    }
    return pcKeyPress(make, mods);
  }
  char32_t character = event.text;
  if (character == 0 && event.keySymbol != 0) {
    // No text from the host: the key's own symbol, with Shift and Caps
    // Lock for letters; other symbols need the host's text to shift.
    if (isAsciiLetter(event.keySymbol)) {
      // Shift and Caps Lock cancel each other, so a letter with both on comes out in lower case.
      character = mods.shift != event.capsLock ? upperAscii(event.keySymbol) : lowerAscii(event.keySymbol);
    } else if (!mods.shift) {
      character = event.keySymbol;
    } else {
      // The shifted form of a non-letter depends on the user's layout, which is unknown here, so
      // the US table decides.
      return pcKeyPress(make, mods);
    }
  }
  if (character == 0) {
    return press;  // a dead key: the character comes with the next key
  }
  // The character follows the user's layout, but the scan code stays that of the physical
  // position.
  return queued(press, cp437CodeFor(character), make);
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
  const CharacterKey* key = findCharacterKey(makeCode);
  if (key == nullptr) {
    return event;
  }
  // The unshifted character is given even with Ctrl or Alt held, when text stays 0; pcKeyPressFor
  // needs it to find the letter for a control code.
  event.keySymbol = static_cast<char32_t>(key->normal);
  if (!modifiers.ctrl && !modifiers.alt) {
    const bool letter = isAsciiLetter(static_cast<char32_t>(key->normal));
    // Caps Lock affects letters only: with it on, make code 30 gives 'A' but make code 2 still
    // gives '1'.
    const bool shifted = letter ? modifiers.shift != capsLock : modifiers.shift;
    event.text = static_cast<char32_t>(shifted ? key->shifted : key->normal);
  }
  return event;
}

std::optional<TypedKey> keyForCharacter(char c) {
  for (const auto& key : kCharacterKeys) {
    // The unshifted form is tried first, so a space, which is the same in both columns, is
    // reported without Shift; '!' gives make code 2 with Shift.
    if (key.normal == c) {
      return TypedKey{key.makeCode, false};
    }
    if (key.shifted == c) {
      return TypedKey{key.makeCode, true};
    }
  }
  return std::nullopt;
}

}  // namespace attractor::machine
