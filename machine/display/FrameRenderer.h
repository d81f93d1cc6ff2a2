#pragma once
// Turns display memory into the picture the user sees: 720x400 for the text
// screen (80x25 cells of 9x16), 640x480 for graphics. The window and the
// simulator's screenshots both use it.
#include <cstdint>
#include <vector>

#include "machine/display/DisplayMemory.h"

namespace attractor::machine {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
};

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
inline constexpr int kTextPixelWidth = kTextColumns * kCellWidth;  // 720
inline constexpr int kTextPixelHeight = kTextRows * kCellHeight;   // 400

// Blinking follows the VGA's 70 Hz frame counter: the cursor toggles every
// 8 frames (about 4 Hz), blinking text every 16 (about 2 Hz).
struct BlinkPhase {
  bool cursorOn;
  bool textOn;
};
BlinkPhase blinkPhaseAt(std::int64_t nanos);
// The first moment after `nanos` (0 or later) at which the blink phase
// changes: the cursor's toggle, on which the text's falls too.
std::int64_t nextBlinkChangeNanos(std::int64_t nanos);

void renderFrame(const DisplaySnapshot& display, BlinkPhase blink, Image& out);

struct PixelRect {
  int x;
  int y;
  int w;
  int h;
};

// Brings `out`, the frame of `before`, up to `now` by rendering only what
// looks different (text cells; 16x16 tiles of the plane; everything after a
// change of mode or palette), and says where: runs of changed cells or
// tiles along a row, as rectangles of the frame.
std::vector<PixelRect> renderChanges(const DisplaySnapshot& before, BlinkPhase beforeBlink, const DisplaySnapshot& now,
                                     BlinkPhase blink, Image& out);

// Columns from .. to - 1 of row y of a frame.
struct PixelRun {
  int y;
  int from;
  int to;
  friend bool operator==(const PixelRun&, const PixelRun&) = default;
};

// Every row of `frame` as one run.
void wholeRuns(const Image& frame, std::vector<PixelRun>& runs);

// The same, where only the rows in `rows` may hold other cells or pixels
// (the cursor and the blink it looks after itself): the others are not
// compared. `runs` gets, row by row and left to right, the pixels rendered
// again, finer than the rectangles: the changed cells' lines in text, the
// pixels that changed in graphics (a few unchanged ones between joined
// in), every row whole after a change of mode or palette.
std::vector<PixelRect> renderChanges(const DisplaySnapshot& before, BlinkPhase beforeBlink, const DisplaySnapshot& now,
                                     BlinkPhase blink, Image& out, const DisplayRows& rows,
                                     std::vector<PixelRun>& runs);

}  // namespace attractor::machine
