/*
 * Keeps a 1-based cursor and a colour byte, and writes cells into display memory through them.
 * After the last code of a write fills the bottom right cell, wrapPending_ holds the scroll back:
 * the next output performs it, locate and adoptCursor drop it, and stepBack returns to that cell.
 */
#include "services/text/TextScreen.h"

namespace attractor::services {

using machine::kTextColumns;
using machine::kTextRows;
using machine::TextCell;

namespace {
constexpr std::uint8_t kBlank = 32;
// Row 1, column 1 is cell 0; row 25, column 80 is 24 * 80 + 79 = 1999.
int cellIndex(int row, int column) {
  return (row - 1) * kTextColumns + (column - 1);
}
}  // namespace

void TextScreen::adoptCursor() {
  row_ = display_.cursorRow();
  column_ = display_.cursorColumn();
  wrapPending_ = false;
}

void TextScreen::enterMode() {
  display_.fillCells(TextCell{kBlank, kStartAttribute});
  display_.resetPalette();
  display_.setMode(machine::DisplayMode::text);
}

void TextScreen::clear() {
  display_.fillCells(TextCell{kBlank, attribute_});
  locate(1, 1);
}

void TextScreen::locate(int row, int column) {
  row_ = row;
  column_ = column;
  wrapPending_ = false;
  showCursorAt();
}

void TextScreen::setForeground(int foreground) {
  // Keeps the background bits: with 0x17 set, foreground 20 gives 0x10 | 4 | 0x80 = 0x94.
  const auto kept = static_cast<std::uint8_t>(attribute_ & 0x70);
  if (foreground < 16) {
    attribute_ = static_cast<std::uint8_t>(kept | foreground);
  } else {
    attribute_ = static_cast<std::uint8_t>(kept | (foreground - 16) | 0x80);
  }
}

void TextScreen::setBackground(int background) {
  // Three bits are stored, so 9 gives the same background as 1; the foreground and bit 7 stay.
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((background & 7) << 4));
}

void TextScreen::write(std::string_view codes, bool freshLine) {
  if (codes.empty()) {
    return;
  }
  const auto length = static_cast<int>(codes.size());
  // A pending wrap counts as column 0, so no text of up to 80 codes calls newLine here, which
  // would scroll twice. Otherwise, from column 78, three codes end at 80 and stay, while four move
  // down.
  const int column = wrapPending_ ? 0 : column_;
  if (freshLine && length <= kTextColumns && column + length - 1 > kTextColumns) {
    newLine();
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    writeOne(static_cast<std::uint8_t>(codes[i]), i + 1 < codes.size());
  }
  showCursorAt();
}

void TextScreen::writeOne(std::uint8_t code, bool moreFollow) {
  if (wrapPending_) {
    wrapPending_ = false;
    scroll();
  }
  putCode(code);
  if (++column_ <= kTextColumns) {
    return;
  }
  if (row_ < kTextRows) {
    ++row_;
    column_ = 1;
  } else if (moreFollow) {
    scroll();
  } else {
    // The scroll waits for the next output; the cursor stays in the corner.
    column_ = kTextColumns;
    wrapPending_ = true;
  }
}

void TextScreen::putCode(std::uint8_t code) {
  display_.setCell(cellIndex(row_, column_), TextCell{code, attribute_});
}

void TextScreen::newLine() {
  if (wrapPending_) {
    wrapPending_ = false;
    scroll();
  }
  column_ = 1;
  if (row_ < kTextRows) {
    ++row_;
  } else {
    scroll();
  }
  showCursorAt();
}

bool TextScreen::stepBack() {
  if (wrapPending_) {
    wrapPending_ = false;  // the cursor is on the last cell already written
    // One past the edge, so the decrement below lands on column 80, not 79.
    column_ = kTextColumns + 1;
  }
  if (row_ == 1 && column_ == 1) {
    return false;
  }
  if (column_ > 1) {
    --column_;
  } else {
    --row_;
    column_ = kTextColumns;
  }
  showCursorAt();
  return true;
}

void TextScreen::scroll() {
  // Copying upwards from the top reads each row before it is overwritten.
  for (int index = 0; index < (kTextRows - 1) * kTextColumns; ++index) {
    display_.setCell(index, display_.cell(index + kTextColumns));
  }
  for (int column = 1; column <= kTextColumns; ++column) {
    display_.setCell(cellIndex(kTextRows, column), TextCell{kBlank, attribute_});
  }
  row_ = kTextRows;
  column_ = 1;
}

}  // namespace attractor::services
