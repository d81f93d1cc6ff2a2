// The browser's key events, through the same translation as the window's,
// to what the BIOS queues: places from `code`, characters from `key`, the
// keypad with and without Num Lock, Caps Lock, German and French layouts,
// AltGr, and the keys the page keeps from the browser.
#include <gtest/gtest.h>

#include "machine/web/WebKeymap.h"

namespace attractor::machine {
namespace {

// Each row goes through browserKeyEvent and then pcKeyPressFor, and only the queued pair is
// compared, so a row fails whichever of the two steps is wrong. The place and the character come
// from different inputs: code KeyY with key z has to queue 'z' with 21, the scan code of the y's
// place.
TEST(WebKeymap, BrowserKeysAsThePcQueuesThem) {
  struct Case {
    const char* what;
    const char* code;
    const char* key;
    BrowserModifiers modifiers;
    // A byte of the PC's code page 437, not Unicode: the UTF-8 bytes C3 A4 are U+00E4, which that
    // page has at 0x84. It is 0 for a key without a character, such as F1, and 0 beside a scan
    // code of 0 when nothing is queued.
    std::uint8_t charCode;
    std::uint8_t scanCode;
  };
  // The rows named "Num Lock on" use this value, so they count on numLock being true by default.
  const BrowserModifiers plain{};
  const BrowserModifiers shift{.shift = true};
  const BrowserModifiers numLockOff{.numLock = false};
  const BrowserModifiers caps{.capsLock = true};
  // The browser has already applied Shift and Caps Lock to the key value, so "x" must stay 'x'
  // here and "X" must stay 'X' under Caps Lock alone. Applying the lock a second time would break
  // both rows.
  const BrowserModifiers capsShift{.shift = true, .capsLock = true};
  const BrowserModifiers ctrl{.ctrl = true};
  const BrowserModifiers altGr{.ctrl = true, .alt = true, .altGraph = true};
  const Case cases[] = {
      {"a letter", "KeyA", "a", plain, 'a', 30},
      {"Caps Lock", "KeyX", "X", caps, 'X', 45},
      {"Caps Lock with Shift", "KeyX", "x", capsShift, 'x', 45},
      {"a digit", "Digit2", "2", plain, '2', 3},
      {"Shift+8 on a US keyboard", "Digit8", "*", shift, '*', 9},
      {"the keypad's 7, Num Lock on", "Numpad7", "7", plain, '7', 71},
      {"the keypad's 0, Num Lock on", "Numpad0", "0", plain, '0', 82},
      {"the keypad's point", "NumpadDecimal", ".", plain, '.', 83},
      {"the keypad's 4, Num Lock off: Left", "Numpad4", "ArrowLeft", numLockOff, 0, 75},
      {"the keypad's minus", "NumpadSubtract", "-", plain, '-', code(MakeCode::KeypadMinus)},
      {"the keypad's plus", "NumpadAdd", "+", numLockOff, '+', code(MakeCode::KeypadPlus)},
      {"the keypad's Enter", "NumpadEnter", "Enter", plain, 13, code(MakeCode::Enter)},
      {"German: minus on the slash's place", "Slash", "-", plain, '-', 53},
      {"German: z on the y's place", "KeyY", "z", plain, 'z', 21},
      {"German: a umlaut", "Quote", "\xC3\xA4", plain, 0x84, 40},
      {"French: a on the q's place", "KeyQ", "a", plain, 'a', 16},
      {"French: e acute on the 2's place", "Digit2", "\xC3\xA9", plain, 0x82, 3},
      {"French: the point is Shift+;", "Comma", ".", shift, '.', 51},
      {"AltGr+Q on a German keyboard: @", "KeyQ", "@", altGr, '@', 16},
      {"Ctrl+C", "KeyC", "c", ctrl, 3, 46},
      {"a dead key queues nothing", "BracketLeft", "Dead", plain, 0, 0},
      {"Enter", "Enter", "Enter", plain, 13, 28},
      {"Backspace", "Backspace", "Backspace", plain, 8, 14},
      {"Escape", "Escape", "Escape", plain, 27, 1},
      {"Space", "Space", " ", plain, ' ', 57},
      {"F1", "F1", "F1", plain, 0, 59},
      {"F10", "F10", "F10", plain, 0, 68},
  };
  for (const Case& c : cases) {
    const auto event = browserKeyEvent(c.code, c.key, c.modifiers);
    // The dead key has to pass here too: it is a key the PC has, so it gives an event, and only
    // pcKeyPressFor turns it into 0 and 0.
    ASSERT_TRUE(event.has_value()) << c.what;
    const KeyPress press = pcKeyPressFor(*event);
    EXPECT_EQ(press.charCode, c.charCode) << c.what;
    EXPECT_EQ(press.scanCode, c.scanCode) << c.what;
  }
}

TEST(WebKeymap, PlacesThatAreNotThePcsAndTheBreakKey) {
  // A key without a place on the PC gives no event at all, unlike a dead key, which gives one that
  // queues nothing.
  EXPECT_FALSE(browserKeyEvent("MetaLeft", "Meta", {}).has_value());
  EXPECT_FALSE(browserKeyEvent("AudioVolumeUp", "AudioVolumeUp", {}).has_value());
  const auto pause = browserKeyEvent("Pause", "Pause", {});
  ASSERT_TRUE(pause.has_value());
  EXPECT_EQ(pause->makeCode, code(MakeCode::Pause)) << "Pause without Ctrl is the Pause key";
  // The key value "Pause" is a name, not a character, so no text may come from it.
  EXPECT_EQ(pause->text, 0U);
  const auto ctrlPause = browserKeyEvent("Pause", "Pause", {.ctrl = true});
  ASSERT_TRUE(ctrlPause.has_value());
  EXPECT_EQ(ctrlPause->makeCode, code(MakeCode::Break));
  EXPECT_TRUE(ctrlPause->modifiers.ctrl);
  const auto altGr = browserKeyEvent("KeyQ", "@", {.ctrl = true, .alt = true, .altGraph = true});
  ASSERT_TRUE(altGr.has_value());
  EXPECT_FALSE(altGr->modifiers.ctrl) << "AltGr is not Ctrl";
  EXPECT_FALSE(altGr->modifiers.alt) << "AltGr is not Alt";
  EXPECT_EQ(browserKeyEvent("F1", "F1", {})->makeCode, code(MakeCode::F1));
}

// A key value is either one character in UTF-8 or the name of a key. One whole sequence gives its
// code point; a name, an empty value or a cut sequence gives 0.
TEST(WebKeymap, TheCharacterOfAKeyValue) {
  EXPECT_EQ(characterOfKey("a"), U'a');
  EXPECT_EQ(characterOfKey("\xC3\xA9"), U'\u00E9');
  // Three bytes: E2 gives 0x2000, 82 gives 0x80 and AC gives 0x2C, together 0x20AC.
  EXPECT_EQ(characterOfKey("\xE2\x82\xAC"), U'\u20AC');
  EXPECT_EQ(characterOfKey("Enter"), 0U);
  EXPECT_EQ(characterOfKey("Dead"), 0U);
  EXPECT_EQ(characterOfKey(""), 0U);
  EXPECT_EQ(characterOfKey("\xC3"), 0U) << "a broken sequence";
}

}  // namespace
}  // namespace attractor::machine
