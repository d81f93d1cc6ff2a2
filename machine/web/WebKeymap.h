#pragma once
// Browser key presses (KeyboardEvent) as PC key events: the key's place from
// the event's `code`, the character the user's layout typed from its `key`,
// and the modifiers and locks. Pure, so that it is tested natively.
#include <optional>
#include <string_view>

#include "machine/keyboard/PcKeyboard.h"

namespace attractor::machine {

struct BrowserModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;       // the Alt key itself; AltGraph is not Alt
  bool altGraph = false;  // AltGr held: it only picks characters
  bool numLock = true;
  bool capsLock = false;
};

// Nothing for keys the PC keyboard does not have. Pause is the Break key
// when Ctrl is held, and Pause (MakeCode::Pause) otherwise.
std::optional<HostKeyEvent> browserKeyEvent(std::string_view browserCode, std::string_view key,
                                            BrowserModifiers modifiers);

// The one character a `key` value stands for (UTF-8, as the page passes
// it), or 0 for a named key ("Enter", "Dead", "F1") or an empty one.
char32_t characterOfKey(std::string_view key);

}  // namespace attractor::machine
