// Cursor, wrap and scroll rules of the text screen.
#include <gtest/gtest.h>

#include <string>

#include "machine/display/DisplayMemory.h"
#include "services/text/TextScreen.h"

namespace attractor::testing {
namespace {

using services::TextScreen;

// Each test starts from a freshly cleared 80 by 25 screen. Tests drive screen_ and then look at
// the cells it left in display_, so they check what was really stored as well as what the screen
// reports about its cursor.
class TextScreenTest : public ::testing::Test {
 protected:
  TextScreenTest() : screen_(display_) { screen_.clear(); }
  // Rows and columns count from 1 as in locate(), while cells count from 0 row by row: (25, 80) is
  // cell 24 * 80 + 79 = 1999. The range is not checked here.
  std::uint8_t code(int row, int col) { return display_.cell((row - 1) * 80 + col - 1).code; }
  // Scans from the top and gives the first row holding the marker, or 0, which is no valid row,
  // when it is nowhere. A copy left by an earlier case would be found first, so tests that loop
  // clear the screen each time.
  int rowOf(char marker) {
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        if (code(row, col) == static_cast<std::uint8_t>(marker))
          return row;
      }
    }
    return 0;
  }
  // Must stay declared before screen_: members are built in declaration order, and screen_ is
  // constructed from this one.
  machine::DisplayMemory display_;
  TextScreen screen_;
};

TEST_F(TextScreenTest, OneCharacterInTheLastColumnThenNewLine) {
  struct Case {
    // At row 24 the character wraps the cursor to row 25 and newLine() scrolls once, leaving the
    // marker on 23. At row 25 the wrap is still pending, so newLine() carries out that scroll and
    // then its own: 25 to 24 to 23.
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
  // Cell 24 * 80 opens row 25, the row scrolled in: background 1 over foreground 7 gives 0x17. Row
  // 24 is the old bottom row moved up, still with the attribute it was cleared to.
  EXPECT_EQ(display_.cell(24 * 80).attribute, 0x17);
  EXPECT_EQ(display_.cell(23 * 80).attribute, 0x07);
}

TEST_F(TextScreenTest, FreshLineRuleForTextsThatWouldRunOverTheEdge) {
  screen_.locate(5, 60);
  // From column 60 only 21 cells remain, too few for 30 codes, yet 30 fit a whole line, so the
  // text moves down unsplit.
  screen_.write(std::string(30, 'a'), true);
  EXPECT_EQ(code(5, 60), ' ');
  EXPECT_EQ(code(6, 1), 'a');
  EXPECT_EQ(code(6, 30), 'a');

  screen_.clear();
  screen_.locate(5, 60);
  screen_.write(std::string(100, 'b'), true);  // longer than a line: starts where it is
  // 21 codes fill row 5 and the other 79 reach column 79 of row 6, leaving the cursor in column
  // 80.
  EXPECT_EQ(code(5, 60), 'b');
  EXPECT_EQ(code(6, 79), 'b');
  EXPECT_EQ(screen_.row(), 6);
  EXPECT_EQ(screen_.column(), 80);

  screen_.clear();
  screen_.locate(5, 60);
  // With false the text is split where the row ends: 21 codes on row 5, 9 on row 6.
  screen_.write(std::string(30, 'c'), false);  // the report's writes run on
  EXPECT_EQ(code(5, 60), 'c');
  EXPECT_EQ(code(6, 9), 'c');
}

// Where a text's first and last codes land with the fresh-line rule, from
// the cursor given or from a pending wrap in the corner (an "@" written at
// row 25, column 80).
TEST_F(TextScreenTest, FreshLineOnlyWhenTheTextFitsALineButNotTheRest) {
  struct Cell {
    int row;
    int col;
  };
  struct Case {
    const char* what;
    bool afterPendingWrap;
    Cell start;  // the cursor before; unused after a pending wrap
    int length;
    Cell first, last, cursor;
  };
  // The text moves to a new line when its length is at most 80 and column - 1 + length exceeds 80.
  // At column 2, 80 codes give 81 and move, while 79 give exactly 80 and stay.
  const Case cases[] = {
      {"80 codes at column 1 fill the line", false, {5, 1}, 80, {5, 1}, {5, 80}, {6, 1}},
      {"80 codes at column 2 start the next line", false, {5, 2}, 80, {6, 1}, {6, 80}, {7, 1}},
      {"79 codes at column 2 end in column 80", false, {5, 2}, 79, {5, 2}, {5, 80}, {6, 1}},
      {"79 codes at column 3 start the next line", false, {5, 3}, 79, {6, 1}, {6, 79}, {6, 80}},
      {"81 codes start where the cursor is", false, {5, 2}, 81, {5, 2}, {6, 2}, {6, 3}},
      {"2 codes after a pending wrap: one scroll", true, {}, 2, {25, 1}, {25, 2}, {25, 3}},
      {"80 codes after a pending wrap fill the new line", true, {}, 80, {25, 1}, {25, 80}, {25, 80}},
  };
  const auto find = [&](char marker) {
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        if (code(row, col) == static_cast<std::uint8_t>(marker)) {
          return Cell{row, col};
        }
      }
    }
    // Row 0 matches no expected cell, so a marker that was never written fails the comparisons
    // below.
    return Cell{0, 0};
  };
  for (const Case& c : cases) {
    screen_.clear();
    if (c.afterPendingWrap) {
      screen_.locate(25, 80);
      screen_.write("@", true);
      ASSERT_TRUE(screen_.wrapPending()) << c.what;
    } else {
      screen_.locate(c.start.row, c.start.col);
    }
    std::string text(static_cast<std::size_t>(c.length), 'x');
    // The two ends get their own letters so that find() can tell them apart; this needs a length
    // of at least 2, or 'L' would overwrite 'F'.
    text.front() = 'F';
    text.back() = 'L';
    screen_.write(text, true);
    const Cell first = find('F');
    const Cell last = find('L');
    EXPECT_EQ(first.row, c.first.row) << c.what;
    EXPECT_EQ(first.col, c.first.col) << c.what;
    EXPECT_EQ(last.row, c.last.row) << c.what;
    EXPECT_EQ(last.col, c.last.col) << c.what;
    EXPECT_EQ(screen_.row(), c.cursor.row) << c.what;
    EXPECT_EQ(screen_.column(), c.cursor.col) << c.what;
    if (c.afterPendingWrap) {
      // The pending wrap already supplies a fresh line. Applying the rule to the old column 80 as
      // well would scroll twice and leave '@' on row 23.
      EXPECT_EQ(rowOf('@'), 24) << c.what << ": scrolled once, no blank line";
      EXPECT_EQ(code(24, 80), '@') << c.what;
    }
  }
}

TEST_F(TextScreenTest, StepBackOverAPendingWrapLandsOnTheLastCellWritten) {
  screen_.locate(25, 79);
  screen_.write("#@", true);
  ASSERT_TRUE(screen_.wrapPending());
  // The first step only cancels the pending wrap, as the cursor already stands on column 80; the
  // second one moves it.
  EXPECT_TRUE(screen_.stepBack());
  EXPECT_FALSE(screen_.wrapPending());
  EXPECT_EQ(screen_.row(), 25);
  EXPECT_EQ(screen_.column(), 80);
  EXPECT_EQ(code(25, 80), '@') << "nothing scrolled";
  EXPECT_TRUE(screen_.stepBack());
  EXPECT_EQ(screen_.column(), 79);
  screen_.write("*", true);  // the next output lands where the cursor went back to
  EXPECT_EQ(code(25, 79), '*');
  EXPECT_EQ(code(25, 80), '@');
}

TEST_F(TextScreenTest, StepBackRunsToTheRowAboveAndStopsAtTheTopLeft) {
  screen_.locate(5, 1);
  EXPECT_TRUE(screen_.stepBack());
  EXPECT_EQ(screen_.row(), 4);
  EXPECT_EQ(screen_.column(), 80);
  // The display's own cursor has to follow the step too, not just the position the screen keeps.
  EXPECT_EQ(display_.cursorRow(), 4);
  EXPECT_EQ(display_.cursorColumn(), 80);
  screen_.locate(1, 1);
  EXPECT_FALSE(screen_.stepBack());
  EXPECT_EQ(screen_.row(), 1);
  EXPECT_EQ(screen_.column(), 1);
}

TEST_F(TextScreenTest, EmptyTextWritesAndMovesNothing) {
  screen_.locate(25, 80);
  screen_.write("@", true);
  screen_.write("", true);
  // This is the telling check: had the empty text carried out the scroll, the row would still read
  // 25.
  EXPECT_TRUE(screen_.wrapPending());
  EXPECT_EQ(screen_.row(), 25);
}

TEST_F(TextScreenTest, ControlCodesAreGlyphs) {
  screen_.locate(3, 3);
  // The braces build the string from single characters, so the zero code counts as a fourth one; a
  // plain literal would end there.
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
  // Foregrounds from 16 up set the top bit: 20 is 16 + 4, giving 0x80 + 4 = 0x84. Background 9
  // loses its 8 and acts as 1.
  const Case cases[] = {
      {9, -1, 0x09},                  // light blue on black
      {20, -1, 0x84},                 // blinking red
      {15, 1, 0x1F},  {15, 9, 0x1F},  // backgrounds 8..15 act as 0..7
      {31, 7, 0xFF},
  };
  for (const Case& c : cases) {
    // Starts each case from the same byte, since setForeground() keeps the background the previous
    // case left.
    screen_.setAttribute(TextScreen::kStartAttribute);
    screen_.setForeground(c.foreground);
    if (c.background >= 0)
      screen_.setBackground(c.background);
    EXPECT_EQ(screen_.attribute(), c.byte) << c.foreground << "," << c.background;
  }
  // A new foreground keeps the background and drops the old blink bit.
  screen_.setAttribute(0x9C);
  // 0x9C holds the blink bit, background 1 and foreground 12; only the background survives, giving
  // 0x12.
  screen_.setForeground(2);
  EXPECT_EQ(screen_.attribute(), 0x12);
}

}  // namespace
}  // namespace attractor::testing
