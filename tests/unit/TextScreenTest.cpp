// Cursor, wrap and scroll rules of the text screen.
#include <gtest/gtest.h>

#include <string>

#include "machine/DisplayMemory.h"
#include "services/TextScreen.h"

namespace attractor::testing {
namespace {

using services::TextScreen;

class TextScreenTest : public ::testing::Test {
 protected:
  TextScreenTest() : screen_(display_) { screen_.clear(); }
  std::uint8_t code(int row, int col) { return display_.cell((row - 1) * 80 + col - 1).code; }
  int rowOf(char marker) {
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        if (code(row, col) == static_cast<std::uint8_t>(marker))
          return row;
      }
    }
    return 0;
  }
  machine::DisplayMemory display_;
  TextScreen screen_;
};

TEST_F(TextScreenTest, OneCharacterInTheLastColumnThenNewLine) {
  struct Case {
    int row;
    int markerRowAfter;  // where the character ends after the scrolls
    int cursorRowAfter;
  };
  // Row 10: no scroll, the cursor two rows down. Row 24: one scroll. Row 25: two.
  for (const Case c : {Case{10, 10, 12}, Case{24, 23, 25}, Case{25, 23, 25}}) {
    screen_.clear();
    screen_.locate(c.row, 80);
    screen_.write("@", true);
    screen_.newLine();
    EXPECT_EQ(rowOf('@'), c.markerRowAfter) << "row " << c.row;
    EXPECT_EQ(code(c.markerRowAfter, 80), '@') << "row " << c.row;
    EXPECT_EQ(screen_.row(), c.cursorRowAfter) << "row " << c.row;
    EXPECT_EQ(screen_.column(), 1) << "row " << c.row;
  }
}

TEST_F(TextScreenTest, WrapPendingOnlyAfterTheBottomRightCell) {
  screen_.locate(25, 80);
  screen_.write("@", true);
  EXPECT_TRUE(screen_.wrapPending());
  EXPECT_EQ(code(25, 80), '@');  // not scrolled yet
  screen_.write("#", true);      // the next output scrolls first
  EXPECT_FALSE(screen_.wrapPending());
  EXPECT_EQ(code(24, 80), '@');
  EXPECT_EQ(code(25, 1), '#');
}

TEST_F(TextScreenTest, NewLineOnTheBottomRowScrollsInTheCurrentBackground) {
  screen_.locate(1, 1);
  screen_.write("top", true);
  screen_.setBackground(1);
  screen_.locate(25, 1);
  screen_.newLine();
  EXPECT_EQ(code(1, 1), ' ');  // "top" scrolled away
  EXPECT_EQ(display_.cell(24 * 80).attribute, 0x17);
  EXPECT_EQ(display_.cell(23 * 80).attribute, 0x07);
}

TEST_F(TextScreenTest, FreshLineRuleForTextsThatWouldRunOverTheEdge) {
  screen_.locate(5, 60);
  screen_.write(std::string(30, 'a'), true);
  EXPECT_EQ(code(5, 60), ' ');
  EXPECT_EQ(code(6, 1), 'a');
  EXPECT_EQ(code(6, 30), 'a');

  screen_.clear();
  screen_.locate(5, 60);
  screen_.write(std::string(100, 'b'), true);  // longer than a line: starts where it is
  EXPECT_EQ(code(5, 60), 'b');
  EXPECT_EQ(code(6, 79), 'b');
  EXPECT_EQ(screen_.row(), 6);
  EXPECT_EQ(screen_.column(), 80);

  screen_.clear();
  screen_.locate(5, 60);
  screen_.write(std::string(30, 'c'), false);  // the report's writes run on
  EXPECT_EQ(code(5, 60), 'c');
  EXPECT_EQ(code(6, 9), 'c');
}

TEST_F(TextScreenTest, EmptyTextWritesAndMovesNothing) {
  screen_.locate(25, 80);
  screen_.write("@", true);
  screen_.write("", true);
  EXPECT_TRUE(screen_.wrapPending());
  EXPECT_EQ(screen_.row(), 25);
}

TEST_F(TextScreenTest, ControlCodesAreGlyphs) {
  screen_.locate(3, 3);
  screen_.write(std::string{'\r', '\n', '\a', '\0'}, true);
  EXPECT_EQ(code(3, 3), 13);
  EXPECT_EQ(code(3, 4), 10);
  EXPECT_EQ(code(3, 5), 7);
  EXPECT_EQ(code(3, 6), 0);
  EXPECT_EQ(screen_.row(), 3);
  EXPECT_EQ(screen_.column(), 7);
}

TEST_F(TextScreenTest, ColourBytes) {
  struct Case {
    int foreground;
    int background;  // -1: not given
    std::uint8_t byte;
  };
  const Case cases[] = {
      {9, -1, 0x09},                  // light blue on black
      {20, -1, 0x84},                 // blinking red
      {15, 1, 0x1F},  {15, 9, 0x1F},  // backgrounds 8..15 act as 0..7
      {31, 7, 0xFF},
  };
  for (const Case& c : cases) {
    screen_.setAttribute(TextScreen::kStartAttribute);
    screen_.setForeground(c.foreground);
    if (c.background >= 0)
      screen_.setBackground(c.background);
    EXPECT_EQ(screen_.attribute(), c.byte) << c.foreground << "," << c.background;
  }
  // A new foreground keeps the background and drops the old blink bit.
  screen_.setAttribute(0x9C);
  screen_.setForeground(2);
  EXPECT_EQ(screen_.attribute(), 0x12);
}

}  // namespace
}  // namespace attractor::testing
