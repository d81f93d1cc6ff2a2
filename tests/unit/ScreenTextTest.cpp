// The text screen as a screen reader gets it.
#include <gtest/gtest.h>

#include <string>

#include "machine/display/DisplayMemory.h"
#include "machine/display/ScreenText.h"

namespace attractor::machine {
namespace {

void put(DisplayMemory& display, int row, int column, std::string_view codes) {
  for (const char c : codes) {
    display.setCell((row - 1) * kTextColumns + column - 1, TextCell{static_cast<std::uint8_t>(c), 0x1F});
    ++column;
  }
}

std::string line(const std::string& text, int row) {
  std::size_t from = 0;
  for (int r = 1; r < row; ++r) {
    from = text.find('\n', from) + 1;
  }
  return text.substr(from, text.find('\n', from) - from);
}

TEST(ScreenText, LinesInUtf8WithoutTrailingBlanks) {
  DisplayMemory display;
  display.fillCells(TextCell{' ', kLightGreyOnBlack});
  put(display, 1, 3, "Hi");
  put(display, 7, 1, "\x01 \xCD\xBB");           // a face, a blank, a double line and its corner
  put(display, 12, 75, "\xFF");                  // a no-break space is a character
  put(display, 25, 80, "x");                     // the last cell
  put(display, 20, 1, std::string("a\0\0", 3));  // code 0 shows blank
  const std::string text = screenText(display);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kTextRows - 1);
  EXPECT_EQ(line(text, 1), "  Hi");
  EXPECT_EQ(line(text, 2), "");
  EXPECT_EQ(line(text, 7), "\u263A \u2550\u2557");
  EXPECT_EQ(line(text, 12), std::string(74, ' ') + "\u00A0");
  EXPECT_EQ(line(text, 20), "a");
  EXPECT_EQ(line(text, 25), std::string(79, ' ') + "x");
}

TEST(ScreenText, NothingInGraphicsMode) {
  DisplayMemory display;
  put(display, 1, 1, "text left behind");
  display.setMode(DisplayMode::graphics);
  EXPECT_EQ(screenText(display), "");
}

}  // namespace
}  // namespace attractor::machine
