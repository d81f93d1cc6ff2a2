// Typing a line on the virtual machine: echo, editing, the 255-character
// line, wrap across rows, F1 and Break during the entry.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ExactDecimal.h"
#include "tests/unit/ServiceFixture.h"

namespace attractor::testing {

using namespace attractor::testing::literals;
namespace {

constexpr std::uint8_t kEnter = 28, kBackspace = 14, kEscape = 1, kLeft = 75, kTab = 15, kF1 = 59, kF2 = 60,
                       kScrollLock = 70;

class NumberEntry : public ServiceFixture {
 protected:
  // Presses one key every 10 ms of virtual time from now on.
  void press(std::uint8_t makeCode, machine::Modifiers mods = {}) {
    next_ += 10'000'000;
    vm_.schedule(next_, machine::VirtualMachine::ActionKind::input,
                 [makeCode, mods](machine::VirtualMachine& m) { m.pressKey(makeCode, mods); });
  }
  void type(const std::string& text) {
    for (const char c : text) {
      const auto key = machine::keyForCharacter(c);
      ASSERT_TRUE(key) << c;
      press(key->makeCode, machine::Modifiers{key->shift, false, false});
    }
  }
  services::Real enter(std::string_view prompt = "Enter a value for Prandtl Number (try 10) ") {
    press(kEnter);
    return s_.inputNumber(prompt);
  }
  std::int64_t next_ = 0;
};

TEST_F(NumberEntry, PromptQuestionMarkAndEchoThenTheNextLine) {
  s_.locate(10, 10);
  s_.setColour(11);
  type("2.7");
  EXPECT_EQ(enter(), 2.7_real);
  EXPECT_EQ(rowText(10), std::string(9, ' ') + "Enter a value for Prandtl Number (try 10) ? 2.7");
  EXPECT_EQ(cell(10, 54).code, '2');  // typing starts two columns after the prompt's blank
  EXPECT_EQ(cell(10, 54).attribute, 11);
  EXPECT_EQ(cell(10, 52).attribute, 11);  // the question mark in the same colour
  EXPECT_EQ(ServicesProbe::textScreen(s_).row(), 11);
  EXPECT_EQ(ServicesProbe::textScreen(s_).column(), 1);
  EXPECT_FALSE(vm_.display().cursorVisible());
}

TEST_F(NumberEntry, TypingStartsWhereThePromptsSay) {
  const std::pair<std::string_view, int> prompts[] = {{"Enter a value for Prandtl Number (try 10) ", 54},
                                                      {"Entre a value for Rayleigh Number (try 28) ", 55},
                                                      {"Entre a value for 3D Parametre (try 2.7) ", 53}};
  for (const auto& [prompt, column] : prompts) {
    s_.clearScreen();
    s_.locate(10, 10);
    type("7");
    EXPECT_EQ(enter(prompt), 7);
    EXPECT_EQ(cell(10, column).code, '7') << prompt;
    EXPECT_EQ(cell(10, column - 2).code, '?') << prompt;
  }
}

TEST_F(NumberEntry, TheCursorShowsOnlyWhileTyping) {
  bool visibleWhileTyping = false;
  vm_.schedule(5'000'000, machine::VirtualMachine::ActionKind::observation,
               [&](machine::VirtualMachine& m) { visibleWhileTyping = m.display().cursorVisible(); });
  type("1");
  enter();
  EXPECT_TRUE(visibleWhileTyping);
  EXPECT_FALSE(vm_.display().cursorVisible());
}

TEST_F(NumberEntry, BackspaceCursorLeftAndEscape) {
  s_.locate(5, 1);
  press(kBackspace);  // on an empty line: nothing
  type("123");
  press(kBackspace);
  press(kLeft);  // the cursor-left key edits like Backspace
  type("9");
  EXPECT_EQ(enter("?"), 19);
  EXPECT_EQ(rowText(5), "?? 19");

  s_.locate(7, 1);
  type("123");
  press(kEscape);
  EXPECT_EQ(enter("?"), 0);
  EXPECT_EQ(rowText(7), "??");
  EXPECT_EQ(cell(7, 4).code, ' ');

  s_.locate(9, 1);
  type("45");
  press(kEscape);
  type("6");
  EXPECT_EQ(enter("?"), 6);
  EXPECT_EQ(rowText(9), "?? 6");  // Escape left the cursor where typing began
}

TEST_F(NumberEntry, OtherKeysAreKeptAndShownAsGlyphs) {
  s_.locate(3, 1);
  type("5");
  press(kTab);
  press(kF2);  // no character: code 0
  EXPECT_EQ(enter("?"), 5);
  EXPECT_EQ(cell(3, 5).code, 9);  // the tab's glyph
  EXPECT_EQ(cell(3, 6).code, 0);
}

TEST_F(NumberEntry, TheLineHolds255CharactersAndRunsOnIntoTheNextRows) {
  s_.locate(20, 1);
  type(std::string(254, '1') + "23");  // the 256th key is ignored and not shown
  press(kBackspace);
  type("4");
  const services::Real value = enter("?");
  // 18 significant digits kept: 111...1 (17 ones) then 1, scaled by 10^(255-18).
  EXPECT_GT(value, 1e254_real);
  // "?? " and 255 characters from column 1 of row 20: rows 20..23 run full,
  // the last character stands at row 23, column 18.
  EXPECT_EQ(cell(23, 17).code, '1');
  EXPECT_EQ(cell(23, 18).code, '4');
  EXPECT_EQ(cell(23, 19).code, ' ');
}

TEST_F(NumberEntry, BackspaceAtColumnOneGoesBackToTheRowAbove) {
  s_.locate(12, 75);
  type("12345");  // "? " at 75-76, digits at 77..80 and 13:1
  press(kBackspace);
  press(kBackspace);
  type("9");
  EXPECT_EQ(enter(""), 1239);
  EXPECT_EQ(cell(12, 79).code, '3');
  EXPECT_EQ(cell(12, 80).code, '9');
  EXPECT_EQ(cell(13, 1).code, ' ');
}

TEST_F(NumberEntry, F1WhileTypingShowsNothingAndTheValueIsStillReturned) {
  bool handlerRan = false;
  s_.trapExitKey(1, [&] { handlerRan = true; });
  s_.armExitKey(1);
  s_.locate(4, 1);
  type("4");
  press(kF1);
  type("2");
  EXPECT_EQ(enter("?"), 42);
  EXPECT_EQ(rowText(4), "?? 42");
  EXPECT_FALSE(handlerRan);  // not during the entry
  s_.checkExitKey();
  EXPECT_TRUE(handlerRan);  // but at the next statement
}

TEST_F(NumberEntry, CtrlBreakDuringTheWaitEndsTheProgram) {
  type("4");
  press(kScrollLock, machine::Modifiers{false, true, false});
  EXPECT_EQ(endStatus([&] { enter("?"); }), 0);
}

}  // namespace
}  // namespace attractor::testing
