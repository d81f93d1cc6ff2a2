#include "machine/win32/Win32Keymap.h"

#include "machine/keyboard/KeyTable.h"

namespace attractor::machine {

namespace {

// The row of a key message's place.
const KeyRow* rowOf(std::uint8_t scanCode, bool extended) {
  // Windows reports Pause as 45 alone and Num Lock as 45 extended (on the
  // wire it is the other way round), and Ctrl+Break as Scroll Lock's 46
  // extended.
  if (scanCode == code(MakeCode::NumLock)) {
    return keyRowForUsage(static_cast<std::uint32_t>(extended ? HidUsage::NumLock : HidUsage::Pause));
  }
  if (scanCode == code(MakeCode::ScrollLock) && extended) {
    return keyRowForUsage(static_cast<std::uint32_t>(HidUsage::Pause));
  }
  // Keypad / and Enter are "/" and Enter with the prefix; the cursor and
  // editing keys, and Print Screen, are the keypad's places with it.
  const bool prefixedKeypad = scanCode == code(MakeCode::KeypadDivide) || scanCode == code(MakeCode::KeypadEnter);
  const KeyRow* keypadRow = keyRowForMakeCode(scanCode, true);
  const bool keypad = extended ? prefixedKeypad : keypadRow != nullptr && !prefixedKeypad;
  if (extended && !prefixedKeypad && keyRowForMakeCode(scanCode, false) == nullptr) {
    return nullptr;  // the Windows and menu keys, and other keys the PC did not have
  }
  return keypad ? keypadRow : keyRowForMakeCode(scanCode, false);
}

}  // namespace

std::optional<HostKeyEvent> win32KeyEvent(std::uint8_t scanCode, bool extended, Win32Modifiers modifiers,
                                          char32_t keySymbol) {
  const KeyRow* row = rowOf(scanCode, extended);
  if (row == nullptr) {
    return std::nullopt;
  }
  HostKeyEvent event = hostKeyEventFor(*row, Modifiers{modifiers.shift, modifiers.ctrl, modifiers.leftAlt},
                                       modifiers.numLock, modifiers.capsLock);
  event.keySymbol = !event.keypad && keySymbol >= 0x20 && keySymbol != 0x7F ? keySymbol : 0;
  return event;
}

}  // namespace attractor::machine
