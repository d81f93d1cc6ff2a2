#pragma once
// The 80x25 text screen's rules: the cursor, the pending wrap at the bottom
// right corner, scrolling and the colour byte, written into display memory.
#include <cstdint>
#include <string_view>

#include "machine/display/DisplayMemory.h"

namespace attractor::services {

class TextScreen {
 public:
  static constexpr std::uint8_t kStartAttribute = machine::kLightGreyOnBlack;

  explicit TextScreen(machine::DisplayMemory& display) : display_(display) {}

  // Takes over the cursor position the display shows.
  void adoptCursor();
  // The cells blanked and the palette reset before the mode is shown.
  void enterMode();
  void clear();
  void locate(int row, int column);
  // Foreground 0..31 (16..31 blinking) and background 0..15, both checked by the caller.
  void setForeground(int foreground);
  void setBackground(int background);
  void setAttribute(std::uint8_t attribute) { attribute_ = attribute; }

  // Writes the codes from the cursor. With freshLine, a text of at most 80
  // codes that would run over the right edge starts on the next line.
  void write(std::string_view codes, bool freshLine);
  void newLine();
  // Moves the cursor one cell back, from column 1 to column 80 of the row
  // above; false (and nothing moved) at row 1, column 1.
  bool stepBack();
  void putCode(std::uint8_t code);  // one cell at the cursor, no movement

  [[nodiscard]] std::uint8_t attribute() const { return attribute_; }
  [[nodiscard]] int row() const { return row_; }
  [[nodiscard]] int column() const { return column_; }
  [[nodiscard]] bool wrapPending() const { return wrapPending_; }

 private:
  void writeOne(std::uint8_t code, bool moreFollow);
  void scroll();
  void showCursorAt() { display_.setCursor(row_, column_); }

  machine::DisplayMemory& display_;
  std::uint8_t attribute_ = kStartAttribute;
  int row_ = 1;
  int column_ = 1;
  bool wrapPending_ = false;
};

}  // namespace attractor::services
