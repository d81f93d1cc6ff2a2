#pragma once
// The PC keyboard: physical keys by their make code (scan code set 1), and
// the character code and scan code that the BIOS queues for a press. The
// character comes from the host's layout (what the key means to the user),
// the scan code from the key's position; keys without a character keep the
// codes of the PC's own table.
#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/keyboard/KeyTable.h"

namespace attractor::machine {

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

struct KeyPress {
  std::uint8_t makeCode = 0;  // the physical key
  Modifiers modifiers;
  std::uint8_t charCode = 0;  // what the BIOS queues: 0 for keys without a character
  std::uint8_t scanCode = 0;
  bool queues = false;  // false for presses that queue nothing (Shift alone, Scroll Lock)
};

// The make code a row's key sends: the Pause key's own without Ctrl,
// Break's with it; every other key's is its row's.
constexpr std::uint8_t makeCodeOfKey(const KeyRow& row, bool ctrl) {
  return row.usage == HidUsage::Pause && !ctrl ? code(MakeCode::Pause) : code(row.make);
}

// The press of a physical key with modifiers, by the PC's own (US) table.
KeyPress pcKeyPress(std::uint8_t makeCode, Modifiers modifiers);

// A key press as the host reports it.
struct HostKeyEvent {
  std::uint8_t makeCode = 0;  // the PC key at this position
  bool keypad = false;        // a key of the numeric keypad
  Modifiers modifiers;        // AltGr is not Alt: it only changes the character
  bool numLock = true;
  bool capsLock = false;
  char32_t text = 0;       // what the host's layout typed with this press; 0 when it typed nothing
  char32_t keySymbol = 0;  // the layout's character on the key, unshifted; 0 when it has none
};

// A host's press of a key-table row, with the PC's modifiers (AltGr left
// out) and the locks; the host adds what its layout typed.
HostKeyEvent hostKeyEventFor(const KeyRow& row, Modifiers modifiers, bool numLock, bool capsLock);

// What the BIOS queues for a host key press: the character the key means to
// the user (its code page 437 code, 0 where it has none) with the scan code
// of its position. The keypad types digits and the point while Num Lock is
// on (Shift inverts it) and is the cursor pad otherwise; its operators and
// Enter always type theirs. Keys without a character, and Ctrl and Alt
// combinations, take the PC's own table; a dead key queues nothing.
KeyPress pcKeyPressFor(const HostKeyEvent& event);

// A character typed by its code: Alt held while the keypad's digits give
// the code, which the BIOS queues with scan code 0 when Alt is let go. Any
// character of the set is typed so, whatever the keyboard.
KeyPress composedPress(std::uint8_t charCode);

// The US layout's own report of a press, as the virtual machine's keyboard
// makes it (the Shift and Caps Lock state applied to its character).
HostKeyEvent usLayoutEvent(std::uint8_t makeCode, bool keypad, Modifiers modifiers, bool numLock, bool capsLock);

// Keys by name: "Esc", "Enter", "Backspace", "Tab", "Space", "Left", "Right",
// "Up", "Down", "Home", "End", "Insert", "Delete", "F1".."F12", "NumLock",
// "CapsLock", and the keypad's "KP0".."KP9", "KP.", "KP-", "KP+", "KP*",
// "KP/", "KPEnter".
struct NamedKey {
  std::uint8_t makeCode;
  bool keypad;
};
std::optional<NamedKey> keyForName(std::string_view name);

// The key (and whether Shift is held) that types a printable ASCII character.
struct TypedKey {
  std::uint8_t makeCode;
  bool shift;
};
std::optional<TypedKey> keyForCharacter(char c);

}  // namespace attractor::machine
