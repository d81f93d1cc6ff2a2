// Rendering only what changed gives the same frame as rendering it all,
// and says where it changed.
#include <gtest/gtest.h>

#include "machine/display/DisplayMemory.h"
#include "machine/display/FrameRenderer.h"

namespace attractor::machine {
namespace {

// Marks every row as a candidate, though the tests alter only a few, so the results also show that
// unchanged rows are left out.
DisplayRows allRows() {
  DisplayRows all;
  all.cells.set();
  all.plane.set();
  return all;
}

// The cursor starts hidden, so that showing it later counts as a change of its own cell.
DisplaySnapshot textScreen() {
  DisplaySnapshot s;
  s.mode = DisplayMode::text;
  s.cursorVisible = false;
  s.cells.fill(TextCell{' ', 0x07});
  return s;
}

TEST(FrameRenderer, ChangedCellsAloneAreRenderedAgainAndNamed) {
  const BlinkPhase on{true, true};
  const DisplaySnapshot before = textScreen();
  DisplaySnapshot now = before;
  now.cells[5] = TextCell{'A', 0x0E};            // row 1, columns 6
  now.cells[6] = TextCell{'B', 0x0E};            // and 7: one run
  now.cells[80 * 3 + 79] = TextCell{'C', 0x8C};  // row 4, column 80, blinking
  now.cursorVisible = true;
  // Cursor positions count from one, unlike the indexes into cells: row 10 is expected at 9 *
  // kCellHeight.
  now.cursorRow = 10;
  now.cursorColumn = 1;
  Image frame;
  // The frame must hold the earlier picture first, since renderChanges draws only the differences
  // over it.
  renderFrame(before, on, frame);
  std::vector<PixelRun> runs;
  const auto changed = renderChanges(before, on, now, on, frame, allRows(), runs);
  Image whole;
  renderFrame(now, on, whole);
  EXPECT_EQ(frame.pixels, whole.pixels);
  ASSERT_EQ(changed.size(), 3U);
  EXPECT_EQ(changed[0].x, 5 * kCellWidth);
  EXPECT_EQ(changed[0].w, 2 * kCellWidth);
  EXPECT_EQ(changed[0].y, 0);
  EXPECT_EQ(changed[1].x, 79 * kCellWidth);
  EXPECT_EQ(changed[1].y, 3 * kCellHeight);
  // Each line of the changed cells, row by row.
  std::vector<PixelRun> lines;
  // In text mode a run spans the full width of its changed rectangle, whichever pixels differ. Its
  // end is exclusive: cells 5 and 6 give 5 * kCellWidth to 7 * kCellWidth.
  for (const PixelRect& r : changed) {
    for (int y = r.y; y < r.y + r.h; ++y) {
      lines.push_back(PixelRun{y, r.x, r.x + r.w});
    }
  }
  EXPECT_EQ(runs, lines);
  EXPECT_EQ(changed[2].y, 9 * kCellHeight);  // the cursor's cell

  // Blinking text changes with the blink phase alone.
  const BlinkPhase off{true, false};
  // Both snapshots are the same, so only the phase can cause a redraw. The cell with attribute
  // 0x8C is named; the visible cursor is not.
  const auto blinked = renderChanges(now, on, now, off, frame);
  renderFrame(now, off, whole);
  EXPECT_EQ(frame.pixels, whole.pixels);
  ASSERT_EQ(blinked.size(), 1U);
  EXPECT_EQ(blinked[0].x, 79 * kCellWidth);
}

TEST(FrameRenderer, ChangedTilesOfThePlaneAndAWholeFrameForANewMode) {
  const BlinkPhase on{true, true};
  DisplaySnapshot before;
  before.mode = DisplayMode::graphics;
  // Gives each colour number its own palette index, so the plotted 12, 3 and 9 do not depend on
  // the table a snapshot starts with.
  for (std::size_t i = 0; i < before.paletteIndex.size(); ++i) {
    before.paletteIndex[i] = static_cast<std::uint8_t>(i);
  }
  DisplaySnapshot now = before;
  const auto plot = [&now](int x, int y, std::uint8_t colour) {
    now.pixels[static_cast<std::size_t>(y * kPlaneWidth + x)] = colour;
  };
  plot(33, 100, 12);
  plot(34, 100, 12);
  plot(479, 200, 3);  // eight unchanged between: runs of their own
  plot(488, 200, 3);
  plot(491, 200, 3);  // two unchanged between: joined
  plot(639, 479, 9);
  Image frame;
  renderFrame(before, on, frame);
  std::vector<PixelRun> runs;
  const auto changed = renderChanges(before, on, now, on, frame, allRows(), runs);
  Image whole;
  renderFrame(now, on, whole);
  EXPECT_EQ(frame.pixels, whole.pixels);
  // Rectangles are made of 16-pixel tiles, and neighbours in a row are joined. Pixel (33, 100)
  // lies in the tile at (32, 96); 479 and 488 lie in adjacent tiles, giving x 464 and width 32.
  ASSERT_EQ(changed.size(), 3U);
  EXPECT_EQ(changed[0].x, 32);
  EXPECT_EQ(changed[0].y, 96);
  EXPECT_EQ(changed[0].w, 16);
  EXPECT_EQ(changed[1].x, 464);  // tiles 29 and 30 in one
  EXPECT_EQ(changed[1].y, 192);
  EXPECT_EQ(changed[1].w, 32);
  EXPECT_EQ(changed[2].x, 624);
  EXPECT_EQ(changed[2].y, 464);
  // Runs are finer than the tiles: line, first pixel and the one after the last. The run 488 to
  // 492 includes the unchanged 489 and 490.
  const std::vector<PixelRun> pixels = {{100, 33, 35}, {200, 479, 480}, {200, 488, 492}, {479, 639, 640}};
  EXPECT_EQ(runs, pixels);

  // A new mode changes the frame's size, so everything is redrawn as one rectangle with one run
  // per line. The four runs from before must be gone, or the count would be too high.
  const auto toText = renderChanges(now, on, textScreen(), on, frame, allRows(), runs);
  ASSERT_EQ(toText.size(), 1U);
  EXPECT_EQ(toText[0].w, kTextPixelWidth);
  EXPECT_EQ(frame.width, kTextPixelWidth);
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(kTextPixelHeight));
  EXPECT_EQ(runs.back(), (PixelRun{kTextPixelHeight - 1, 0, kTextPixelWidth}));
}

}  // namespace
}  // namespace attractor::machine
