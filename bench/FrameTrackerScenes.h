#pragma once
// The screens the frame tracker's timings run on, once per display frame:
// a screen that does not change, a title-like text screen whose note border
// takes a new colour every frame, and a run where a few pixels are plotted.
#include <cstdint>

#include "machine/display/DisplayMemory.h"

namespace attractor::bench {

using machine::DisplayMemory;

inline constexpr std::int64_t kFrameNanos = 1'000'000'000LL / 60;

// A text screen with a few lines of words, the cursor hidden as at the title.
inline void writeTitle(DisplayMemory& display) {
  display.setCursorVisible(false);
  constexpr const char* kLines[] = {"The Remarkable Warbling Chaos Pairs!", "Hit any key to start"};
  int row = 7;
  for (const char* line : kLines) {
    for (int column = 0; line[column] != '\0'; ++column) {
      display.setCell(row * machine::kTextColumns + 20 + column,
                      machine::TextCell{static_cast<std::uint8_t>(line[column]), 0x0E});
    }
    row += 8;
  }
}

// A graphics screen with a curve drawn across it.
inline void drawPlane(DisplayMemory& display) {
  display.setMode(machine::DisplayMode::graphics);
  for (int x = 0; x < machine::kPlaneWidth; ++x) {
    display.setPixel(x, (x * 7) % machine::kPlaneHeight, static_cast<std::uint8_t>(1 + x % 15));
  }
}

// Frame `frame` of the title's note border: 41 cells in a new colour.
inline void colourBorder(DisplayMemory& display, int frame) {
  const auto colour = static_cast<std::uint8_t>(9 + frame % 7);
  for (int i = 0; i < 41; ++i) {
    display.setCell(3 * machine::kTextColumns + 19 + i, machine::TextCell{0xCD, colour});
  }
}

// Frame `frame` of a run: the two orbiters plot `pixels` pixels between frames.
inline void plotPixels(DisplayMemory& display, int frame, int pixels) {
  for (int i = 0; i < pixels; ++i) {
    const int step = frame * pixels + i;
    display.setPixel((step * 13) % machine::kPlaneWidth, (step * 29) % machine::kPlaneHeight,
                     static_cast<std::uint8_t>(1 + step % 15));
  }
}

}  // namespace attractor::bench
