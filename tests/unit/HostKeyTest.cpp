// Host key presses to PC key presses: the character from the user's layout,
// the scan code from the key's place, the keypad with and without Num Lock.
#include <gtest/gtest.h>

#include <string>

#include "machine/display/Cp437.h"
#include "machine/keyboard/PcKeyboard.h"

namespace attractor::machine {
namespace {

struct Case {
  const char* what;
  HostKeyEvent event;
  bool queues;
  std::uint8_t charCode;
  std::uint8_t scanCode;
};

constexpr Modifiers kNone{};
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kCtrl{false, true, false};
constexpr Modifiers kAlt{false, false, true};

HostKeyEvent keypad(std::uint8_t make, bool numLock, Modifiers mods = kNone) {
  return HostKeyEvent{make, true, mods, numLock, false, 0, 0};
}
// A main-block key: its place, the layout's symbol on it and what it typed.
HostKeyEvent typed(std::uint8_t make, char32_t symbol, char32_t text, Modifiers mods = kNone, bool caps = false) {
  return HostKeyEvent{make, false, mods, true, caps, text, symbol};
}

TEST(HostKeys, TranslatedAsTheBiosWouldQueueThem) {
  const Case cases[] = {
      // The keypad with Num Lock on types digits and the point with its own scan codes.
      {"KP7, Num Lock on", keypad(71, true), true, '7', 71},
      {"KP0, Num Lock on", keypad(82, true), true, '0', 82},
      {"KP5, Num Lock on", keypad(76, true), true, '5', 76},
      {"KP., Num Lock on", keypad(83, true), true, '.', 83},
      // Shift inverts Num Lock, as on a PC.
      {"Shift+KP7, Num Lock on", keypad(71, true, kShift), true, 0, 71},
      {"Shift+KP7, Num Lock off", keypad(71, false, kShift), true, '7', 71},
      // With Num Lock off: the cursor and editing keys; 5 gives nothing.
      {"KP4, Num Lock off", keypad(75, false), true, 0, 75},
      {"KP0, Num Lock off", keypad(82, false), true, 0, 82},
      {"KP5, Num Lock off", keypad(76, false), false, 0, 0},
      // The operators and Enter always type theirs.
      {"KP-, Num Lock off", keypad(code(MakeCode::KeypadMinus), false), true, '-', 74},
      {"KP+", keypad(code(MakeCode::KeypadPlus), true), true, '+', 78},
      {"KP*", keypad(code(MakeCode::KeypadMultiply), false), true, '*', 55},
      {"KP/", keypad(code(MakeCode::KeypadDivide), true), true, '/', 53},
      {"KPEnter", keypad(code(MakeCode::Enter), false), true, 13, 28},
      // Caps Lock: letters as the host types them; its symbol alone, with
      // Shift and Caps Lock combined, when no text came.
      {"x, Caps Lock on, host text", typed(45, 'x', 'X', kNone, true), true, 'X', 45},
      {"x, Caps Lock on, no text", typed(45, 'x', 0, kNone, true), true, 'X', 45},
      {"Shift+x, Caps Lock on, no text", typed(45, 'x', 0, kShift, true), true, 'x', 45},
      {"Shift+x, no text", typed(45, 'x', 0, kShift), true, 'X', 45},
      {"1, Caps Lock on, no text", typed(2, '1', 0, kNone, true), true, '1', 2},
      // A German layout: the characters of its keys, at their places.
      {"German '-' (US '/' place)", typed(53, '-', '-'), true, '-', 53},
      {"German '+' (US ']' place)", typed(27, '+', '+'), true, '+', 27},
      {"German 'z' (US 'y' place)", typed(21, 'z', 'z'), true, 'z', 21},
      {"German 'y' (US 'z' place)", typed(44, 'y', 'y'), true, 'y', 44},
      {"German Shift+7 is '/'", typed(8, '7', '/', kShift), true, '/', 8},
      {"German 'ä'", typed(40, U'ä', U'ä'), true, 0x84, 40},
      {"German '<' (the ISO key)", typed(86, '<', '<'), true, '<', 86},
      {"German AltGr+Q is '@'", typed(16, 'q', '@'), true, '@', 16},
      {"German AltGr+E is the euro, not in the set", typed(18, 'e', U'€'), true, 0, 18},
      {"German Shift+3 is the section sign, a control code's glyph", typed(4, '3', U'§', kShift), true, 0x15, 4},
      {"German Shift+^ is the degree sign", typed(41, 0, U'°', kShift), true, 0xF8, 41},
      {"German AltGr+M is the micro sign", typed(50, 'm', U'µ'), true, 0xE6, 50},
      {"German AltGr+2 is the superscript two", typed(3, '2', U'²'), true, 0xFD, 3},
      {"the pilcrow, another control code's glyph", typed(16, 'q', U'¶'), true, 0x14, 16},
      // A French layout: letters elsewhere, digits with Shift.
      {"French 'a' (US 'q' place)", typed(16, 'a', 'a'), true, 'a', 16},
      {"French '&' (US '1' place)", typed(2, '&', '&'), true, '&', 2},
      {"French Shift+& is '1'", typed(2, '&', '1', kShift), true, '1', 2},
      {"French 'é' (US '2' place)", typed(3, U'é', U'é'), true, 0x82, 3},
      // A dead key types nothing by itself.
      {"dead circumflex", typed(26, 0, 0), false, 0, 0},
      // Ctrl and Alt: the letter of the layout, the code of the place.
      {"Ctrl+German z", typed(21, 'z', 0, kCtrl), true, 26, 21},
      {"Alt+German z", typed(21, 'z', 0, kAlt), true, 0, 21},
      {"Ctrl+2 is NUL", typed(3, '2', 0, kCtrl), true, 0, 3},
      // Keys without a character keep the PC's codes.
      {"F2", typed(60, 0, 0), true, 0, 60},
      {"Escape", typed(1, 0, 0), true, 27, 1},
      {"Backspace", typed(14, 0, 0), true, 8, 14},
      {"Enter", typed(28, 0, 0), true, 13, 28},
      {"cursor up", typed(72, 0, 0), true, 0, 72},
      {"Num Lock", typed(code(MakeCode::NumLock), 0, 0), false, 0, 0},
  };
  for (const Case& c : cases) {
    const KeyPress press = pcKeyPressFor(c.event);
    EXPECT_EQ(press.queues, c.queues) << c.what;
    EXPECT_EQ(press.charCode, c.charCode) << c.what;
    EXPECT_EQ(press.scanCode, c.scanCode) << c.what;
    EXPECT_EQ(press.makeCode, c.event.makeCode) << c.what;  // the place is kept for F1 and Break
  }
}

// Whatever key types it, each character of the code page arrives as its
// code: the control codes' glyphs and 127's as much as the letters.
TEST(HostKeys, EveryCharacterOfTheCodePageArrivesAsItsCode) {
  for (int code = 1; code < 256; ++code) {
    const char32_t character = cp437CodePoints()[static_cast<std::size_t>(code)];
    const KeyPress press = pcKeyPressFor(typed(16, 'q', character));
    EXPECT_TRUE(press.queues) << code;
    EXPECT_EQ(press.charCode, code) << "U+" << std::hex << static_cast<std::uint32_t>(character);
  }
}

TEST(HostKeys, TheUsLayoutOfTheVirtualKeyboard) {
  const auto upper = pcKeyPressFor(usLayoutEvent(45, false, kNone, true, true));
  EXPECT_EQ(upper.charCode, 'X');
  const auto lower = pcKeyPressFor(usLayoutEvent(45, false, kShift, true, true));
  EXPECT_EQ(lower.charCode, 'x');
  const auto plus = pcKeyPressFor(usLayoutEvent(13, false, kShift, true, false));
  EXPECT_EQ(plus.charCode, '+');
  const auto digit = pcKeyPressFor(usLayoutEvent(73, true, kNone, true, false));
  EXPECT_EQ(digit.charCode, '9');
  EXPECT_EQ(digit.scanCode, 73);
  const auto pageUp = pcKeyPressFor(usLayoutEvent(73, true, kNone, false, false));
  EXPECT_EQ(pageUp.charCode, 0);
  const auto name = keyForName("KP.");
  ASSERT_TRUE(name.has_value());
  EXPECT_TRUE(name->keypad);
  EXPECT_EQ(name->makeCode, 83);
  EXPECT_FALSE(keyForName("Delete")->keypad);
}

}  // namespace
}  // namespace attractor::machine
