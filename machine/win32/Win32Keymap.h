#pragma once
// Windows' key messages as PC key events. WM_KEYDOWN and WM_SYSKEYDOWN carry
// the key's place as the PC's own make code (bits 16-23 of lParam) and
// whether it came with the E0 prefix (bit 24, "extended"): the separate
// cursor keys, right Ctrl and Alt, Keypad / and Enter, Print Screen, and,
// as Windows reports them, Num Lock and Ctrl+Break. The character the
// user's layout typed comes separately, from WM_CHAR. Pure, so that it is
// tested on every system.
#include <cstdint>
#include <optional>

#include "machine/keyboard/PcKeyboard.h"

namespace attractor::machine {

struct Win32Modifiers {
  bool shift = false;
  bool ctrl = false;     // either Ctrl, but not the one AltGr brings
  bool leftAlt = false;  // Alt itself; right Alt is AltGr on layouts that have one
  bool numLock = true;   // the locks' states, from GetKeyState
  bool capsLock = false;
};

// The scan code and extended bit of a key message's lParam.
constexpr std::uint8_t scanCodeOf(std::intptr_t lParam) {
  return static_cast<std::uint8_t>((static_cast<std::uintptr_t>(lParam) >> 16) & 0xFFU);
}
constexpr bool extendedKey(std::intptr_t lParam) {
  return ((static_cast<std::uintptr_t>(lParam) >> 24) & 1U) != 0;
}

// Nothing for keys the PC keyboard does not have (the Windows and menu
// keys). Pause is the Break key when Ctrl is held, and Pause otherwise.
// `keySymbol` is the layout's unshifted character on the key, 0 for none.
std::optional<HostKeyEvent> win32KeyEvent(std::uint8_t scanCode, bool extended, Win32Modifiers modifiers,
                                          char32_t keySymbol);

}  // namespace attractor::machine
