#pragma once
// One write of any kind to display memory, drawn at random, for the tests
// that hold a frame against the whole render of the screen through any
// mix of writes: a change of mode, a fill of the cells or the plane, a
// cursor move or its hiding, a palette entry, a cell, a short line of
// pixels some of which stay as they were, or a few scattered pixels.
#include <random>

#include "machine/display/DisplayMemory.h"

namespace attractor::testing {

inline void writeAtRandom(machine::DisplayMemory& display, std::mt19937& random) {
  using machine::TextCell;
  auto draw = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  auto byte = [&draw] { return static_cast<std::uint8_t>(draw(256)); };
  switch (draw(12)) {
    case 0:
      display.setMode(display.mode() == machine::DisplayMode::text ? machine::DisplayMode::graphics
                                                                   : machine::DisplayMode::text);
      break;
    case 1:
      display.fillCells(TextCell{byte(), byte()});
      break;
    case 2:
      display.fillPixels(static_cast<std::uint8_t>(draw(16)));
      break;
    case 3:
      display.setCursor(1 + draw(machine::kTextRows), 1 + draw(machine::kTextColumns));
      break;
    case 4:
      display.setCursorVisible(draw(2) == 0);
      break;
    case 5:
      display.setPaletteEntry(draw(16), static_cast<std::uint8_t>(draw(16)));
      break;
    case 6:
    case 7:
      display.setCell(draw(machine::kTextCells), TextCell{byte(), byte()});
      break;
    case 8:
    case 9: {
      const int x = draw(machine::kPlaneWidth - 40);
      const int y = draw(machine::kPlaneHeight);
      for (int along = draw(40); along >= 0; --along) {
        display.setPixel(x + along, y, static_cast<std::uint8_t>(draw(2) * draw(16)));
      }
      break;
    }
    default:
      for (int points = draw(30); points >= 0; --points) {
        display.setPixel(draw(machine::kPlaneWidth), draw(machine::kPlaneHeight), static_cast<std::uint8_t>(draw(16)));
      }
      break;
  }
}

}  // namespace attractor::testing
