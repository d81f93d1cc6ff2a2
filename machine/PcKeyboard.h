#pragma once
// The PC keyboard with the US layout: physical keys by their make code
// (scan code set 1) and the character code and scan code that the BIOS
// queues for a press with a given set of modifiers.
#include <cstdint>
#include <optional>
#include <string_view>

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

// Make codes of the keys the services look at by position.
inline constexpr std::uint8_t kMakeF1 = 59;
inline constexpr std::uint8_t kMakeScrollLockBreak = 70;

// The press of a physical key with modifiers, translated as the BIOS does.
KeyPress pcKeyPress(std::uint8_t makeCode, Modifiers modifiers);

// Keys by name: "Esc", "Enter", "Backspace", "Tab", "Space", "Left", "Right",
// "Up", "Down", "Home", "End", "Insert", "Delete", "F1".."F12".
std::optional<std::uint8_t> makeCodeForName(std::string_view name);

// The key (and whether Shift is held) that types a printable ASCII character.
struct TypedKey {
  std::uint8_t makeCode;
  bool shift;
};
std::optional<TypedKey> keyForCharacter(char c);

}  // namespace attractor::machine
