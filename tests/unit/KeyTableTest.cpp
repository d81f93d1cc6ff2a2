// The one key table: every row's place through the browser's translation
// and the PC's codes for it alone and with Shift, Ctrl and Alt, as the BIOS
// of a PC with a US keyboard queues them.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "machine/keyboard/KeyTable.h"
#include "machine/keyboard/PcKeyboard.h"
#include "machine/web/WebKeymap.h"

namespace attractor::machine {
namespace {

// What a press queues: a character code and a scan code; nothing; or a
// combination this keyboard does not offer in the PC's enhanced form (Ctrl
// and Alt with the cursor, editing and keypad keys and with Enter, Escape,
// Backspace, Tab and Space), which no test holds it to.
struct Queued {
  std::uint8_t charCode;
  std::uint8_t scanCode;
};
// Holds one of three demands: a checked value must be queued exactly, checked with no value means
// the press must queue nothing, and unchecked leaves the combination out of the comparison.
struct Expected {
  // With this default an Expected built from {} is still a demand, namely that nothing is queued,
  // and not a skipped check.
  bool checked = true;
  std::optional<Queued> queued;
};
// Takes ints so that a table row can mix character literals and plain numbers. Both are cut to
// eight bits; the largest scan code below is 140, so nothing is lost.
constexpr Expected Q(int charCode, int scanCode) {
  // The casts are required because braces refuse to narrow an int parameter to a byte.
  return {true, Queued{static_cast<std::uint8_t>(charCode), static_cast<std::uint8_t>(scanCode)}};
}
constexpr Expected kNothing{true, std::nullopt};
constexpr Expected kUnchecked{false, std::nullopt};

// One row of expectations, found by browserCode through expectedFor.
struct PcCodes {
  const char* browserCode;
  // The rows fill these by position, so their order is part of the table's meaning: swapping two
  // columns would still compile but test the wrong modifier.
  Expected plain, shift, ctrl, alt;
};

// Keyed by the key's KeyboardEvent.code; the keypad with Num Lock on.
const PcCodes kPcCodes[] = {
    {"KeyA", Q('a', 30), Q('A', 30), Q(1, 30), Q(0, 30)},
    {"KeyB", Q('b', 48), Q('B', 48), Q(2, 48), Q(0, 48)},
    {"KeyC", Q('c', 46), Q('C', 46), Q(3, 46), Q(0, 46)},
    {"KeyD", Q('d', 32), Q('D', 32), Q(4, 32), Q(0, 32)},
    {"KeyE", Q('e', 18), Q('E', 18), Q(5, 18), Q(0, 18)},
    {"KeyF", Q('f', 33), Q('F', 33), Q(6, 33), Q(0, 33)},
    {"KeyG", Q('g', 34), Q('G', 34), Q(7, 34), Q(0, 34)},
    {"KeyH", Q('h', 35), Q('H', 35), Q(8, 35), Q(0, 35)},
    {"KeyI", Q('i', 23), Q('I', 23), Q(9, 23), Q(0, 23)},
    {"KeyJ", Q('j', 36), Q('J', 36), Q(10, 36), Q(0, 36)},
    {"KeyK", Q('k', 37), Q('K', 37), Q(11, 37), Q(0, 37)},
    {"KeyL", Q('l', 38), Q('L', 38), Q(12, 38), Q(0, 38)},
    {"KeyM", Q('m', 50), Q('M', 50), Q(13, 50), Q(0, 50)},
    {"KeyN", Q('n', 49), Q('N', 49), Q(14, 49), Q(0, 49)},
    {"KeyO", Q('o', 24), Q('O', 24), Q(15, 24), Q(0, 24)},
    {"KeyP", Q('p', 25), Q('P', 25), Q(16, 25), Q(0, 25)},
    {"KeyQ", Q('q', 16), Q('Q', 16), Q(17, 16), Q(0, 16)},
    {"KeyR", Q('r', 19), Q('R', 19), Q(18, 19), Q(0, 19)},
    {"KeyS", Q('s', 31), Q('S', 31), Q(19, 31), Q(0, 31)},
    {"KeyT", Q('t', 20), Q('T', 20), Q(20, 20), Q(0, 20)},
    {"KeyU", Q('u', 22), Q('U', 22), Q(21, 22), Q(0, 22)},
    {"KeyV", Q('v', 47), Q('V', 47), Q(22, 47), Q(0, 47)},
    {"KeyW", Q('w', 17), Q('W', 17), Q(23, 17), Q(0, 17)},
    {"KeyX", Q('x', 45), Q('X', 45), Q(24, 45), Q(0, 45)},
    {"KeyY", Q('y', 21), Q('Y', 21), Q(25, 21), Q(0, 21)},
    {"KeyZ", Q('z', 44), Q('Z', 44), Q(26, 44), Q(0, 44)},
    {"Digit1", Q('1', 2), Q('!', 2), kNothing, Q(0, 120)},
    {"Digit2", Q('2', 3), Q('@', 3), Q(0, 3), Q(0, 121)},  // Ctrl+2 is NUL
    {"Digit3", Q('3', 4), Q('#', 4), kNothing, Q(0, 122)},
    {"Digit4", Q('4', 5), Q('$', 5), kNothing, Q(0, 123)},
    {"Digit5", Q('5', 6), Q('%', 6), kNothing, Q(0, 124)},
    {"Digit6", Q('6', 7), Q('^', 7), Q(30, 7), Q(0, 125)},  // Ctrl+6 is RS
    {"Digit7", Q('7', 8), Q('&', 8), kNothing, Q(0, 126)},
    {"Digit8", Q('8', 9), Q('*', 9), kNothing, Q(0, 127)},
    {"Digit9", Q('9', 10), Q('(', 10), kNothing, Q(0, 128)},
    {"Digit0", Q('0', 11), Q(')', 11), kNothing, Q(0, 129)},
    {"Enter", Q(13, 28), Q(13, 28), Q(10, 28), kUnchecked},
    {"Escape", Q(27, 1), Q(27, 1), Q(27, 1), kUnchecked},
    {"Backspace", Q(8, 14), Q(8, 14), Q(127, 14), kUnchecked},  // Ctrl+Backspace is DEL
    {"Tab", Q(9, 15), Q(0, 15), kUnchecked, kUnchecked},        // Shift+Tab is back-tab, no character
    {"Space", Q(' ', 57), Q(' ', 57), Q(32, 57), kUnchecked},
    {"Minus", Q('-', 12), Q('_', 12), Q(31, 12), Q(0, 130)},
    {"Equal", Q('=', 13), Q('+', 13), kNothing, Q(0, 131)},
    {"BracketLeft", Q('[', 26), Q('{', 26), Q(27, 26), Q(0, 26)},
    {"BracketRight", Q(']', 27), Q('}', 27), Q(29, 27), Q(0, 27)},
    {"Backslash", Q('\\', 43), Q('|', 43), Q(28, 43), Q(0, 43)},
    {"Semicolon", Q(';', 39), Q(':', 39), kNothing, Q(0, 39)},
    {"Quote", Q('\'', 40), Q('"', 40), kNothing, Q(0, 40)},
    {"Backquote", Q('`', 41), Q('~', 41), kNothing, Q(0, 41)},
    {"Comma", Q(',', 51), Q('<', 51), kNothing, Q(0, 51)},
    {"Period", Q('.', 52), Q('>', 52), kNothing, Q(0, 52)},
    {"Slash", Q('/', 53), Q('?', 53), kNothing, Q(0, 53)},
    {"CapsLock", kNothing, kNothing, kNothing, kNothing},
    {"F1", Q(0, 59), Q(0, 84), Q(0, 94), Q(0, 104)},
    {"F2", Q(0, 60), Q(0, 85), Q(0, 95), Q(0, 105)},
    {"F3", Q(0, 61), Q(0, 86), Q(0, 96), Q(0, 106)},
    {"F4", Q(0, 62), Q(0, 87), Q(0, 97), Q(0, 107)},
    {"F5", Q(0, 63), Q(0, 88), Q(0, 98), Q(0, 108)},
    {"F6", Q(0, 64), Q(0, 89), Q(0, 99), Q(0, 109)},
    {"F7", Q(0, 65), Q(0, 90), Q(0, 100), Q(0, 110)},
    {"F8", Q(0, 66), Q(0, 91), Q(0, 101), Q(0, 111)},
    {"F9", Q(0, 67), Q(0, 92), Q(0, 102), Q(0, 112)},
    {"F10", Q(0, 68), Q(0, 93), Q(0, 103), Q(0, 113)},
    {"F11", Q(0, 133), Q(0, 135), Q(0, 137), Q(0, 139)},
    {"F12", Q(0, 134), Q(0, 136), Q(0, 138), Q(0, 140)},
    {"PrintScreen", kNothing, kNothing, kUnchecked, kUnchecked},
    {"ScrollLock", kNothing, kNothing, kNothing, kNothing},  // Ctrl+Scroll Lock is Break, taken before the queue
    {"Pause", kNothing, kNothing, kNothing, kNothing},       // Break's place; alone it is no PC key
    {"Insert", Q(0, 82), Q(0, 82), kUnchecked, kUnchecked},
    {"Home", Q(0, 71), Q(0, 71), kUnchecked, kUnchecked},
    {"PageUp", Q(0, 73), Q(0, 73), kUnchecked, kUnchecked},
    {"Delete", Q(0, 83), Q(0, 83), kUnchecked, kUnchecked},
    {"End", Q(0, 79), Q(0, 79), kUnchecked, kUnchecked},
    {"PageDown", Q(0, 81), Q(0, 81), kUnchecked, kUnchecked},
    {"ArrowRight", Q(0, 77), Q(0, 77), kUnchecked, kUnchecked},
    {"ArrowLeft", Q(0, 75), Q(0, 75), kUnchecked, kUnchecked},
    {"ArrowDown", Q(0, 80), Q(0, 80), kUnchecked, kUnchecked},
    {"ArrowUp", Q(0, 72), Q(0, 72), kUnchecked, kUnchecked},
    {"NumLock", kNothing, kNothing, kNothing, kNothing},
    {"NumpadDivide", Q('/', 53), Q('/', 53), kUnchecked, kUnchecked},
    {"NumpadMultiply", Q('*', 55), Q('*', 55), kUnchecked, kUnchecked},
    {"NumpadSubtract", Q('-', 74), Q('-', 74), kUnchecked, kUnchecked},
    {"NumpadAdd", Q('+', 78), Q('+', 78), kUnchecked, kUnchecked},
    {"NumpadEnter", Q(13, 28), Q(13, 28), Q(10, 28), kUnchecked},
    {"Numpad1", Q('1', 79), Q(0, 79), kUnchecked, kUnchecked},  // Shift with Num Lock on: the cursor key
    {"Numpad2", Q('2', 80), Q(0, 80), kUnchecked, kUnchecked},
    {"Numpad3", Q('3', 81), Q(0, 81), kUnchecked, kUnchecked},
    {"Numpad4", Q('4', 75), Q(0, 75), kUnchecked, kUnchecked},
    {"Numpad5", Q('5', 76), kNothing, kUnchecked, kUnchecked},
    {"Numpad6", Q('6', 77), Q(0, 77), kUnchecked, kUnchecked},
    {"Numpad7", Q('7', 71), Q(0, 71), kUnchecked, kUnchecked},
    {"Numpad8", Q('8', 72), Q(0, 72), kUnchecked, kUnchecked},
    {"Numpad9", Q('9', 73), Q(0, 73), kUnchecked, kUnchecked},
    {"Numpad0", Q('0', 82), Q(0, 82), kUnchecked, kUnchecked},
    {"NumpadDecimal", Q('.', 83), Q(0, 83), kUnchecked, kUnchecked},
    {"IntlBackslash", kNothing, kNothing, kNothing, kNothing},  // no key of the US layout
    {"NumpadEqual", Q('=', 13), Q('+', 13), kUnchecked, kUnchecked},
    {"NumpadComma", Q('.', 83), Q(0, 83), kUnchecked, kUnchecked},
};

// Compares one press with one expectation. The EXPECT checks let the run go on after a mismatch,
// so one run reports every differing key, with what naming the combination.
void expectPress(const KeyPress& press, const Expected& expected, const std::string& what) {
  // Must come first: kUnchecked also carries no queued value, so without this return it would read
  // as a demand that nothing is queued.
  if (!expected.checked) {
    return;
  }
  // Catches both directions, a key that queues when it should be silent and one that is silent
  // when it should queue.
  EXPECT_EQ(press.queues, expected.queued.has_value()) << what;
  // A mismatch above does not stop the function, so both sides must be present before the codes
  // are read; dereferencing an empty optional is undefined.
  if (expected.queued && press.queues) {
    EXPECT_EQ(press.charCode, expected.queued->charCode) << what;
    EXPECT_EQ(press.scanCode, expected.queued->scanCode) << what;
  }
}

// Searches from the top and returns a pointer into kPcCodes, or null for a name without a row. The
// first match wins, so a name listed twice would leave its second row unused, which the count at
// the end of the test below shows up.
const PcCodes* expectedFor(std::string_view browserCode) {
  for (const PcCodes& codes : kPcCodes) {
    // The string_view makes this a comparison of characters, not of pointers.
    if (codes.browserCode == browserCode) {
      return &codes;
    }
  }
  return nullptr;
}

// Checks both directions between the key table and kPcCodes: the loop demands expectations for
// every row with a browser code, and the final count demands that no expectation is left over.
TEST(KeyTable, EveryKeyQueuesWhatThePcQueues) {
  constexpr Modifiers kShift{true, false, false};
  constexpr Modifiers kCtrl{false, true, false};
  constexpr Modifiers kAlt{false, false, true};
  std::set<std::string_view> covered;
  for (const KeyRow& row : keyTable()) {
    if (row.browserCode.empty()) {
      continue;  // a second usage of a place that has its own row
    }
    const PcCodes* expected = expectedFor(row.browserCode);
    // An ASSERT, because the pointer is dereferenced below; a missing row therefore ends the whole
    // test.
    ASSERT_NE(expected, nullptr) << row.browserCode << " has no expected codes";
    covered.insert(row.browserCode);
    // Runs a place through the layout and then the PC translation, with only the modifiers
    // varying. KeyA, for example, must give 'a' with 30 when plain, 'A' with 30 under Shift, and 1
    // with 30 under Ctrl.
    const auto press = [&](Modifiers mods) {
      return pcKeyPressFor(usLayoutEvent(code(row.make), row.keypad, mods, true, false));
    };
    // A std::string, since + does not join a literal to a string_view.
    const std::string what(row.browserCode);
    expectPress(press({}), expected->plain, what);
    expectPress(press(kShift), expected->shift, "Shift+" + what);
    expectPress(press(kCtrl), expected->ctrl, "Ctrl+" + what);
    expectPress(press(kAlt), expected->alt, "Alt+" + what);
  }
  // The loop never visits an expectation whose key is absent from the table, so only this count
  // reveals it.
  EXPECT_EQ(covered.size(), std::size(kPcCodes)) << "expected codes for a key the table does not have";
}

TEST(KeyTable, EveryPlaceComesFromTheBrowsersCode) {
  std::set<std::string_view> codes;
  for (const KeyRow& row : keyTable()) {
    if (row.browserCode.empty()) {
      continue;
    }
    // The second member of insert's result is false when the code was already in the set, so two
    // rows claiming one browser code fail here.
    EXPECT_TRUE(codes.insert(row.browserCode).second) << row.browserCode << " twice";
    // Ctrl, so that Pause is the Break key rather than nothing.
    const auto event = browserKeyEvent(row.browserCode, "", {.ctrl = true});
    ASSERT_TRUE(event.has_value()) << row.browserCode;
    EXPECT_EQ(event->makeCode, code(row.make)) << row.browserCode;
    // The keypad flag is needed besides the code because places can share one: End and Numpad1
    // both expect scan code 79 above.
    EXPECT_EQ(event->keypad, row.keypad) << row.browserCode;
  }
}

// Derives each expected usage from the browser's name alone, so a mistyped usage in the table
// cannot confirm itself.
TEST(KeyTable, UsagesFollowTheUsbOrderOfTheirFamilies) {
  // The HID usage table numbers letters, digits (1 first, 0 last), F1..F12
  // and the keypad's digits (1 first) in runs; the browser's codes name them.
  const auto runStart = [](std::string_view code, std::string_view prefix, char first,
                           char last) -> std::optional<int> {
    // Exactly one character may follow the prefix: Numpad7 passes, while NumpadAdd is turned away
    // here and so belongs to no run.
    if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) {
      return std::nullopt;
    }
    const char c = code.back();
    // The result is the offset from first, so KeyC gives 2.
    return c >= first && c <= last ? std::optional<int>(c - first) : std::nullopt;
  };
  int checked = 0;
  for (const KeyRow& row : keyTable()) {
    const auto usage = static_cast<int>(row.usage);
    const std::string_view c = row.browserCode;
    // Stays empty for keys outside the four families, whose usages are not checked here.
    std::optional<int> expected;
    if (const auto letter = runStart(c, "Key", 'A', 'Z')) {
      // KeyA gives 0x04 and KeyZ 0x04 + 25 = 0x1D, just before the digits begin.
      expected = 0x04 + *letter;
    } else if (const auto digit = runStart(c, "Digit", '0', '9')) {
      // Adding 9 modulo 10 moves 0 behind 9: Digit1 becomes 0 and gives 0x1E, Digit0 becomes 9 and
      // gives 0x27.
      expected = 0x1E + (*digit + 9) % 10;
    } else if (const auto pad = runStart(c, "Numpad", '0', '9')) {
      // The same rotation as for the digits: Numpad1 gives 0x59 and Numpad0 gives 0x62.
      expected = 0x59 + (*pad + 9) % 10;
    } else if (c.size() >= 2 && c[0] == 'F' && c.substr(1).find_first_not_of("0123456789") == std::string_view::npos) {
      // The names count from 1, hence the subtraction: F1 gives 0x3A and F12 gives 0x45. The size
      // check before it ensures that stoi gets at least one digit.
      expected = 0x3A + std::stoi(std::string(c.substr(1))) - 1;
    }
    if (expected) {
      EXPECT_EQ(usage, *expected) << c;
      ++checked;
    }
  }
  // Guards against a loop that matches too little: all 58 keys of the four families must have been
  // compared.
  EXPECT_EQ(checked, 26 + 10 + 10 + 12);
}

TEST(KeyTable, LookupsByUsageMakeCodeAndName) {
  for (const KeyRow& row : keyTable()) {
    // Compares addresses, so the lookup must return this very row. Two rows with the same usage
    // could not both pass.
    EXPECT_EQ(keyRowForUsage(static_cast<std::uint32_t>(row.usage)), &row);
    const KeyRow* byMake = keyRowForMakeCode(code(row.make), row.keypad);
    ASSERT_NE(byMake, nullptr);
    // Only the make code is compared, not the address, because two usages can stand for one place
    // and the lookup can return only one of their rows.
    EXPECT_EQ(byMake->make, row.make);
    // A row may have no name, and then there is nothing to look up.
    if (!row.name.empty()) {
      const auto named = keyForName(row.name);
      ASSERT_TRUE(named.has_value()) << row.name;
      // Pause by name is the key without Ctrl, which has no make code of its own.
      const std::uint8_t expected = row.usage == HidUsage::Pause ? code(MakeCode::Pause) : code(row.make);
      EXPECT_EQ(named->makeCode, expected) << row.name;
      EXPECT_EQ(named->keypad, row.keypad) << row.name;
    }
  }
  // The ISO keyboard's key at the US backslash's place is that key.
  EXPECT_EQ(keyRowForUsage(0x32)->make, MakeCode::Backslash);
  // A usage without a row must give null, not some neighbouring row.
  EXPECT_EQ(keyRowForUsage(0x65), nullptr) << "the menu key is no PC key";
  // Rows with an empty browser code do exist, so a plain search would match the first of them; an
  // empty code must find nothing.
  EXPECT_EQ(keyRowForBrowserCode(""), nullptr);
  EXPECT_EQ(keyRowForBrowserCode("MetaLeft"), nullptr);
}

}  // namespace
}  // namespace attractor::machine
