// The line editor's decision for every kind of key and length of line.
#include <gtest/gtest.h>

#include <string>

#include "services/text/LineEditor.h"

namespace attractor::services {
namespace {

// Tests the decision alone, without an editor or a screen, at three line lengths.
TEST(LineEditor, TheEditOfEveryKindOfKey) {
  struct Case {
    const char* key;
    // Character code, then scan code. Cursor left and F2 both have character code 0, so only the
    // scan code tells erasing from appending.
    QueuedKey press;
    LineEdit empty;  // on an empty line
    LineEdit some;   // with characters typed
    LineEdit full;   // at 255 characters
  };
  const Case cases[] = {
      {"Enter", {13, 28}, LineEdit::finish, LineEdit::finish, LineEdit::finish},
      {"Backspace", {8, 14}, LineEdit::ignore, LineEdit::eraseOne, LineEdit::eraseOne},
      {"cursor left", {0, 75}, LineEdit::ignore, LineEdit::eraseOne, LineEdit::eraseOne},
      {"Escape", {27, 1}, LineEdit::ignore, LineEdit::eraseAll, LineEdit::eraseAll},
      {"a digit", {'7', 8}, LineEdit::append, LineEdit::append, LineEdit::ignore},
      {"a letter", {'e', 18}, LineEdit::append, LineEdit::append, LineEdit::ignore},
      {"cursor right", {0, 77}, LineEdit::append, LineEdit::append, LineEdit::ignore},
      {"F2", {0, 60}, LineEdit::append, LineEdit::append, LineEdit::ignore},
      {"Ctrl+Enter", {10, 28}, LineEdit::append, LineEdit::append, LineEdit::ignore},
      {"Tab", {9, 15}, LineEdit::append, LineEdit::append, LineEdit::ignore},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lineEditFor(c.press, 0), c.empty) << c.key;
    EXPECT_EQ(lineEditFor(c.press, 3), c.some) << c.key;
    // A full line turns append into ignore, while finishing and erasing still work.
    EXPECT_EQ(lineEditFor(c.press, LineEditor::kLineLength), c.full) << c.key;
  }
}

// The line grows to 1x, Backspace leaves 1, the 5 makes 15, Escape empties it, and 28 is what
// Enter returns.
TEST(LineEditor, ReadsALineAndEchoesIt) {
  machine::DisplayMemory display;
  TextScreen text(display);
  text.locate(5, 10);
  // Split in two because a hex escape takes every hex digit that follows, so \x1b would swallow
  // the 28.
  const std::string keys =
      "1x\b5\x1b"
      "28\r";
  std::size_t next = 0;
  // The scan code is 0 throughout, so the control keys are recognised here by character code
  // alone.
  LineEditor editor(text, [&] { return QueuedKey{static_cast<std::uint8_t>(keys[next++]), 0}; });
  EXPECT_EQ(editor.readLine(), "28");
  // Rows and columns count from 1 but cells from 0: row 5, column 10 is cell 4 * 80 + 9.
  EXPECT_EQ(display.cell(4 * 80 + 9).code, '2');
  EXPECT_EQ(display.cell(4 * 80 + 10).code, '8');
  EXPECT_EQ(display.cell(4 * 80 + 11).code, ' ');  // what was rubbed out is blank
  EXPECT_EQ(text.column(), 12);
}

}  // namespace
}  // namespace attractor::services
