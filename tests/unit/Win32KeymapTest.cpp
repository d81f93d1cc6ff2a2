// Windows' key messages (scan code and extended bit of lParam, the
// modifiers and locks from GetKeyState, the character from WM_CHAR) to what
// the BIOS queues: the main keys, the keypad against the separate cursor
// keys, the places Windows reports its own way, and keys the PC lacks.
#include <gtest/gtest.h>

#include <utility>

#include "machine/keyboard/KeyTable.h"
#include "machine/win32/Win32Keymap.h"

namespace attractor::machine {
namespace {

// lParam of a WM_KEYDOWN: repeat count 1, the scan code, the extended bit.
constexpr std::intptr_t keyDownLParam(std::uint8_t scanCode, bool extended) {
  // The repeat count is in the low 16 bits, the scan code in bits 16 to 23 and the extended flag
  // in bit 24. The keypad's Enter, 0x1C extended, becomes 0x011C0001. The bits above 24 stay 0, so
  // the value is positive also where the pointer size is 32 bits.
  return static_cast<std::intptr_t>(1U | (static_cast<std::uint32_t>(scanCode) << 16) | (extended ? 1U << 24 : 0U));
}

// Each row is checked twice: once through win32KeyEvent and pcKeyPressFor to the queued pair, and
// once by packing its scan code and extended bit into an lParam and reading them back.
TEST(Win32Keymap, KeyMessagesAsThePcQueuesThem) {
  struct Case {
    const char* what = "";
    std::uint8_t scanCode = 0;
    bool extended = false;
    Win32Modifiers modifiers;
    // Unicode on the way in, while charCode is the PC's byte on the way out: U+00E4 has to come
    // back as 0x84.
    char32_t typed = 0;  // WM_CHAR's character, 0 for none
    std::uint8_t charCode = 0;
    std::uint8_t queuedScanCode = 0;
  };
  const Win32Modifiers plain{};
  // As the other rows leave numLock alone, those named "Num Lock on" depend on its default being
  // true.
  const Win32Modifiers numLockOff{.numLock = false};
  // The Ctrl+C row types nothing, yet expects 3. That character has to be worked out from the key
  // and the modifier, since no WM_CHAR character is there to supply it.
  const Win32Modifiers ctrl{.ctrl = true};
  const Win32Modifiers alt{.leftAlt = true};
  const Case cases[] = {
      {"a letter", 0x1E, false, plain, U'a', 'a', 30},
      {"German: z on the y's place", 0x15, false, plain, U'z', 'z', 21},
      {"German: a umlaut", 0x28, false, plain, U'\u00E4', 0x84, 40},
      {"Ctrl+C", 0x2E, false, ctrl, 0, 3, 46},
      {"Alt+X", 0x2D, false, alt, 0, 0, 45},
      {"Enter", 0x1C, false, plain, U'\r', 13, 28},
      {"the keypad's Enter (extended)", 0x1C, true, plain, U'\r', 13, 28},
      {"Escape", 0x01, false, plain, 0x1B, 27, 1},
      {"the keypad's 7, Num Lock on", 0x47, false, plain, U'7', '7', 71},
      {"the keypad's 7, Num Lock off: Home", 0x47, false, numLockOff, 0, 0, 71},
      {"Home (extended): no digit, Num Lock on", 0x47, true, plain, 0, 0, 71},
      {"the keypad's point", 0x53, false, plain, U'.', '.', 83},
      {"Delete (extended)", 0x53, true, plain, 0, 0, 83},
      {"Up (extended)", 0x48, true, plain, 0, 0, 72},
      {"the keypad's 8, Num Lock on", 0x48, false, plain, U'8', '8', 72},
      {"the keypad's minus", 0x4A, false, plain, U'-', '-', code(MakeCode::KeypadMinus)},
      {"the keypad's / (extended)", 0x35, true, plain, U'/', '/', code(MakeCode::Slash)},
      {"the keypad's *", 0x37, false, plain, U'*', '*', code(MakeCode::KeypadMultiply)},
      {"F1", 0x3B, false, plain, 0, 0, 59},
      {"F10", 0x44, false, plain, 0, 0, 68},
  };
  for (const Case& c : cases) {
    const auto event = win32KeyEvent(c.scanCode, c.extended, c.modifiers, c.typed);
    ASSERT_TRUE(event.has_value()) << c.what;
    HostKeyEvent typed = *event;
    // Enter's 13 and Escape's 27 are below 0x20 and so are dropped here. The rows still expect
    // both in the queue, so they have to come from the key itself and not from the text.
    typed.text = c.typed >= 0x20 ? c.typed : 0;  // the machine pairs WM_CHAR's character with the press
    const KeyPress press = pcKeyPressFor(typed);
    EXPECT_EQ(press.charCode, c.charCode) << c.what;
    EXPECT_EQ(press.scanCode, c.queuedScanCode) << c.what;
    // The same from a whole lParam.
    const std::intptr_t lParam = keyDownLParam(c.scanCode, c.extended);
    EXPECT_EQ(scanCodeOf(lParam), c.scanCode) << c.what;
    EXPECT_EQ(extendedKey(lParam), c.extended) << c.what;
  }
}

// Several keys share a scan code, and the extended bit tells them apart: 0x45 is Pause alone and
// Num Lock when extended. The event itself is compared here, because the keypad flag does not show
// in what is queued.
TEST(Win32Keymap, PlacesWindowsReportsItsOwnWayAndKeysThePcLacks) {
  struct Case {
    const char* what;
    std::uint8_t scanCode;
    bool extended;
    bool ctrl;
    std::uint8_t makeCode;
    // The make code alone cannot tell the two Enter keys apart, as both carry MakeCode::Enter;
    // this flag does. For 0x4F the make code differs as well: End when extended, Keypad1 when not.
    bool keypad;
  };
  const Case cases[] = {
      {"Pause: 45 alone", 0x45, false, false, code(MakeCode::Pause), false},
      {"Num Lock: 45 extended", 0x45, true, false, code(MakeCode::NumLock), false},
      {"Ctrl+Break: 46 extended", 0x46, true, true, code(MakeCode::Break), false},
      {"Scroll Lock: 46 alone", 0x46, false, false, code(MakeCode::ScrollLock), false},
      {"Print Screen: 37 extended", 0x37, true, false, code(MakeCode::PrintScreen), false},
      {"the ISO key beside left Shift", 0x56, false, false, code(MakeCode::IsoBackslash), false},
      {"End (extended) is not the keypad's", 0x4F, true, false, code(MakeCode::End), false},
      {"the keypad's 1 is", 0x4F, false, false, code(MakeCode::Keypad1), true},
      {"the keypad's Enter is the keypad's", 0x1C, true, false, code(MakeCode::Enter), true},
  };
  for (const Case& c : cases) {
    // No character is passed, so the key has to be recognised from the scan code, the extended bit
    // and Ctrl alone.
    const auto event = win32KeyEvent(c.scanCode, c.extended, {.ctrl = c.ctrl}, 0);
    ASSERT_TRUE(event.has_value()) << c.what;
    EXPECT_EQ(event->makeCode, c.makeCode) << c.what;
    EXPECT_EQ(event->keypad, c.keypad) << c.what;
  }
  // The Windows and menu keys; Ctrl, Shift and Alt alone, either side.
  const std::pair<std::uint8_t, bool> none[] = {{0x5B, true},  {0x5C, true},  {0x5D, true},
                                                {0x1D, false}, {0x1D, true},  {0x2A, false},
                                                {0x36, false}, {0x38, false}, {0x38, true}};
  for (const auto& [scanCode, extended] : none) {
    // A modifier pressed alone is no key press of its own; it counts only through the modifiers
    // given with another key. The cast to int in the message prints the scan code as a number,
    // where a std::uint8_t would print as a character.
    EXPECT_FALSE(win32KeyEvent(scanCode, extended, {}, 0).has_value())
        << int{scanCode} << (extended ? " extended" : "");
  }
  // A main key hands on the layout's character as its symbol. The keypad's 7 is given a character
  // in the same way but must leave the symbol at 0.
  const auto symbol = win32KeyEvent(0x10, false, {}, U'q');
  ASSERT_TRUE(symbol.has_value());
  EXPECT_EQ(symbol->keySymbol, U'q');
  EXPECT_EQ(win32KeyEvent(0x47, false, {}, U'7')->keySymbol, 0U) << "the keypad's keys type no symbol of the layout";
}

}  // namespace
}  // namespace attractor::machine
