#include "machine/display/ScreenText.h"

#include "machine/display/Cp437.h"

namespace attractor::machine {

std::string screenText(const DisplayMemory& display) {
  std::string text;
  if (display.mode() != DisplayMode::text) {
    return text;
  }
  for (int row = 0; row < kTextRows; ++row) {
    if (row > 0) {
      text += '\n';
    }
    for (int column = 0; column < kTextColumns; ++column) {
      text += cp437AsUtf8(display.cell(row * kTextColumns + column).code);
    }
    // Blanks and code 0 (shown blank) end a line; a no-break space stays.
    text.erase(text.find_last_not_of(' ') + 1);
  }
  return text;
}

}  // namespace attractor::machine
