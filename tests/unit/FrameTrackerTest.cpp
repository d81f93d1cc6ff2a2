// The frame tracker redraws what changed, the whole frame after a change of
// mode, and the blink only where something on the screen blinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include "machine/display/FrameTracker.h"
#include "tests/support/RandomDisplayWrites.h"

namespace attractor::machine {
namespace {

// Machine times in two blink phases of the cursor (it toggles every 8 VGA
// frames of 1/70 s) with the text blink unchanged.
constexpr std::int64_t kCursorOn = 0;
// Eight frames come to 114,285,714 ns in whole nanoseconds; the extra millisecond puts this moment
// at 115,285,714 ns, clearly past the toggle and not on its edge, where rounding could decide the
// phase.
constexpr std::int64_t kCursorOff = 8 * 1'000'000'000LL / 70 + 1'000'000;

// What the screen shows at `nowNanos`, rendered whole from display memory.
Image wholeFrame(const DisplayMemory& display, std::int64_t nowNanos) {
  // The reference the tests compare with: it goes round the tracker and keeps nothing between
  // calls, so a change the tracker missed cannot be missing here as well.
  DisplaySnapshot snapshot;
  display.snapshot(snapshot, true);
  Image frame;
  renderFrame(snapshot, blinkPhaseAt(nowNanos), frame);
  return frame;
}

// True if at least one rectangle holds the pixel. Right and bottom edges are outside: with x = 8
// and w = 8, columns 8 to 15 are in and 16 is not. An empty list holds nothing.
bool inside(const std::vector<PixelRect>& rects, int x, int y) {
  for (const PixelRect& r : rects) {
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) {
      return true;
    }
  }
  return false;
}

// The same question for runs, each of which lies on a single row: `from` belongs to the run and
// `to` does not.
bool inside(const std::vector<PixelRun>& runs, int x, int y) {
  return std::any_of(runs.begin(), runs.end(),
                     [x, y](const PixelRun& r) { return r.y == y && x >= r.from && x < r.to; });
}

// Runs row by row, left to right, apart, and each inside the rectangles.
::testing::AssertionResult wellFormed(const std::vector<PixelRun>& runs, const std::vector<PixelRect>& rects) {
  // Stops at the first broken rule and names the run. An empty list passes, as an update may
  // report a redraw without a changed pixel.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const PixelRun& r = runs[i];
    if (r.from >= r.to) {
      return ::testing::AssertionFailure() << "empty run " << i;
    }
    // Comparing neighbours is enough to order the whole list, since each run is already known not
    // to be empty. Runs that merely touch fail too: 0 to 8 followed by 8 to 16 on one row has to
    // be the single run 0 to 16.
    if (i > 0 && (runs[i - 1].y > r.y || (runs[i - 1].y == r.y && runs[i - 1].to >= r.from))) {
      return ::testing::AssertionFailure() << "run " << i << " out of order";
    }
    // Every pixel is looked up by itself because one run may cross several adjoining rectangles,
    // and no single rectangle need hold all of it.
    for (int x = r.from; x < r.to; ++x) {
      if (!inside(rects, x, r.y)) {
        return ::testing::AssertionFailure() << "run " << i << " outside the changes at " << x << "," << r.y;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(FrameTracker, TheFirstFrameIsWholeAndAnUnchangedDisplayIsNotRedrawn) {
  DisplayMemory display;
  // With the cursor left visible, the later update at kCursorOff would have something to redraw
  // and the check that nothing blinks would fail.
  display.setCursorVisible(false);
  FrameTracker tracker;
  ASSERT_TRUE(tracker.update(display, kCursorOn));
  EXPECT_TRUE(tracker.whole());
  EXPECT_EQ(tracker.frame().width, kTextPixelWidth);
  ASSERT_EQ(tracker.changes().size(), 1U);
  EXPECT_EQ(tracker.changes()[0].w, kTextPixelWidth);
  EXPECT_EQ(tracker.changes()[0].h, kTextPixelHeight);
  EXPECT_FALSE(tracker.update(display, kCursorOn));
  EXPECT_FALSE(tracker.update(display, kCursorOff)) << "nothing on the screen blinks";
  // The display is the same as in the last frame, so only the invalidation can bring about the
  // redraw that follows.
  tracker.invalidate();
  EXPECT_TRUE(tracker.update(display, kCursorOn));
  EXPECT_TRUE(tracker.whole());
}

TEST(FrameTracker, AChangedCellIsTheOnlyChange) {
  DisplayMemory display;
  display.setCursorVisible(false);
  FrameTracker tracker;
  tracker.update(display, kCursorOn);
  // With 80 cells to a row, cell 81 is row 1, column 1 counted from 0. Its rectangle therefore
  // starts exactly one cell width and one cell height from the corner, which would show rows and
  // columns being mixed up.
  display.setCell(81, TextCell{'A', 0x0E});
  ASSERT_TRUE(tracker.update(display, kCursorOn));
  EXPECT_FALSE(tracker.whole());
  ASSERT_EQ(tracker.changes().size(), 1U);
  EXPECT_EQ(tracker.changes()[0].x, kCellWidth);
  EXPECT_EQ(tracker.changes()[0].y, kCellHeight);
  EXPECT_EQ(tracker.changes()[0].w, kCellWidth);
  EXPECT_EQ(tracker.changes()[0].h, kCellHeight);
}

TEST(FrameTracker, AChangeOfModeIsAWholeFrameOfTheNewSize) {
  DisplayMemory display;
  display.setCursorVisible(false);
  FrameTracker tracker;
  tracker.update(display, kCursorOn);
  display.setMode(DisplayMode::graphics);
  ASSERT_TRUE(tracker.update(display, kCursorOn));
  EXPECT_TRUE(tracker.whole());
  EXPECT_EQ(tracker.frame().width, kPlaneWidth);
  EXPECT_EQ(tracker.frame().height, kPlaneHeight);
  ASSERT_EQ(tracker.changes().size(), 1U);
  EXPECT_EQ(tracker.changes()[0].w, kPlaneWidth);
  EXPECT_EQ(tracker.changes()[0].h, kPlaneHeight);
  display.setPixel(20, 40, 12);
  // The pixel and a new blink phase arrive in the same update. The phase must not turn this into a
  // whole frame, which only the change of mode before it called for.
  ASSERT_TRUE(tracker.update(display, kCursorOff));
  EXPECT_FALSE(tracker.whole());
  display.setMode(DisplayMode::text);
  ASSERT_TRUE(tracker.update(display, kCursorOn));
  EXPECT_TRUE(tracker.whole());
  EXPECT_EQ(tracker.frame().height, kTextPixelHeight);
}

TEST(FrameTracker, TheBlinkRedrawsWhereTheCursorShowsOrACellBlinks) {
  // Attribute 0x87 is 0x07 with bit 7, the blink bit, set. The cursor is hidden in that case, so
  // the cell alone accounts for the result.
  struct Case {
    const char* what;
    bool cursorVisible;
    std::uint8_t attribute;
    bool redrawn;
  };
  const Case cases[] = {
      {"visible cursor", true, 0x07, true},
      {"blinking cell", false, 0x87, true},
      {"neither", false, 0x07, false},
  };
  for (const Case& c : cases) {
    DisplayMemory display;
    display.setCursorVisible(c.cursorVisible);
    display.setCell(0, TextCell{'X', c.attribute});
    FrameTracker tracker;
    EXPECT_FALSE(tracker.blinks()) << c.what << ": nothing shown yet";
    tracker.update(display, kCursorOn);
    EXPECT_EQ(tracker.blinks(), c.redrawn) << c.what;
    // A copy, since the tracker's own frame is overwritten by the next update.
    const Image before = tracker.frame();
    // Only the cursor's phase differs between the two moments, the text's does not. A blinking
    // cell still makes the update return true, although no pixel of it changes yet.
    EXPECT_EQ(tracker.update(display, kCursorOff), c.redrawn) << c.what;
    if (c.redrawn) {
      // The frame shows the new phase, as a whole render of it does.
      DisplaySnapshot snapshot;
      display.snapshot(snapshot, false);
      Image whole;
      renderFrame(snapshot, blinkPhaseAt(kCursorOff), whole);
      EXPECT_EQ(tracker.frame().pixels, whole.pixels) << c.what;
      // For the blinking cell the update reports a redraw with an empty list of changes, so a
      // caller must not take a true result to mean that there is at least one rectangle.
      EXPECT_EQ(tracker.changes().empty(), !c.cursorVisible) << c.what;
    }
    EXPECT_EQ(tracker.frame().pixels != before.pixels, c.cursorVisible) << c.what << ": only the cursor shows it";
  }
  // The graphics mode shows neither.
  DisplayMemory display;
  // The cursor is left visible here and the cell has its blink bit set, so either would make
  // blinks() true if the text screen were showing.
  display.setCell(0, TextCell{'X', 0x87});
  display.setMode(DisplayMode::graphics);
  FrameTracker tracker;
  tracker.update(display, kCursorOn);
  EXPECT_FALSE(tracker.blinks());
}

// The next change of the blink phase is the first moment the phase differs:
// from anywhere in a phase, at its very end, and from the change itself.
TEST(FrameTracker, TheNextBlinkChangeIsWhereThePhaseFirstDiffers) {
  // Both parts have to match: the cursor and the text blink toggle separately, and a change of
  // either one is a new phase.
  const auto same = [](BlinkPhase a, BlinkPhase b) { return a.cursorOn == b.cursorOn && a.textOn == b.textOn; };
  std::vector<std::int64_t> moments = {0, 1, kCursorOff, 999'999'999, 3'600'000'000'007};
  // Walks over six changes in a row, taking each change and the nanosecond before it. Passing a
  // change back in must give a later one, or the walk would stand still.
  for (std::int64_t change = nextBlinkChangeNanos(0), i = 0; i < 6; change = nextBlinkChangeNanos(change), ++i) {
    moments.push_back(change);
    moments.push_back(change - 1);
  }
  for (const std::int64_t nanos : moments) {
    const std::int64_t next = nextBlinkChangeNanos(nanos);
    EXPECT_GT(next, nanos);
    // The bound is one cursor toggle, 114,285,714 ns, plus 1,000 ns to allow for rounding to whole
    // nanoseconds.
    EXPECT_LT(next - nanos, 8 * 1'000'000'000LL / 70 + 1'000) << nanos;  // within one toggle
    // This check and the next fix the moment to the nanosecond: at `next` the phase is already
    // different, one nanosecond earlier it is still the old one.
    EXPECT_FALSE(same(blinkPhaseAt(next), blinkPhaseAt(nanos))) << nanos;
    EXPECT_TRUE(same(blinkPhaseAt(next - 1), blinkPhaseAt(nanos))) << nanos;
  }
}

TEST(FrameTracker, TwoWritesToACellBetweenFramesShowTheLast) {
  struct Case {
    const char* what;
    TextCell second;
    bool redrawn;
  };
  // Has to equal what a new display holds in its cells, otherwise putting it back would itself be
  // a visible change and the first case would be redrawn.
  const TextCell blank{' ', kLightGreyOnBlack};
  const Case cases[] = {
      {"written and put back", blank, false},
      {"written twice", TextCell{'B', 0x0C}, true},
  };
  for (const Case& c : cases) {
    DisplayMemory display;
    display.setCursorVisible(false);
    FrameTracker tracker;
    tracker.update(display, kCursorOn);
    display.setCell(100, TextCell{'A', 0x0E});
    display.setCell(100, c.second);
    // In the first case the cell was written twice but ends as it was last shown, so the update
    // must go by the content and not by the fact that something was written.
    EXPECT_EQ(tracker.update(display, kCursorOn), c.redrawn) << c.what;
    EXPECT_EQ(tracker.frame().pixels, wholeFrame(display, kCursorOn).pixels) << c.what;
    EXPECT_FALSE(tracker.update(display, kCursorOn)) << c.what << ": shown once";
  }
}

// Each kind of change shows in the next frame, and so does its undoing in
// the frame after: the frame shown is kept in step with what was drawn.
TEST(FrameTracker, AChangeAndItsUndoingEachShowInTheNextFrame) {
  struct Case {
    const char* what;
    DisplayMode mode;
    std::function<void(DisplayMemory&)> change;
    std::function<void(DisplayMemory&)> undo;
  };
  // Undoing a change to the text writes this cell, which matches the cells of a new display; the
  // last comparison with the first frame depends on that.
  const TextCell blank{' ', kLightGreyOnBlack};
  const Case cases[] = {
      {"a cell", DisplayMode::text,
       [](DisplayMemory& d) {
         d.setCell(500, TextCell{'Q', 0x2E});
       },
       [blank](DisplayMemory& d) { d.setCell(500, blank); }},
      {"every cell", DisplayMode::text,
       [](DisplayMemory& d) {
         d.fillCells(TextCell{0xB1, 0x1B});
       },
       [blank](DisplayMemory& d) { d.fillCells(blank); }},
      {"the cursor moved down", DisplayMode::text, [](DisplayMemory& d) { d.setCursor(12, 1); },
       [](DisplayMemory& d) { d.setCursor(1, 1); }},
      {"the cursor moved along", DisplayMode::text, [](DisplayMemory& d) { d.setCursor(1, 40); },
       [](DisplayMemory& d) { d.setCursor(1, 1); }},
      {"the cursor hidden", DisplayMode::text, [](DisplayMemory& d) { d.setCursorVisible(false); },
       [](DisplayMemory& d) { d.setCursorVisible(true); }},
      {"a pixel", DisplayMode::graphics, [](DisplayMemory& d) { d.setPixel(320, 240, 13); },
       [](DisplayMemory& d) { d.setPixel(320, 240, 0); }},
      {"the whole plane", DisplayMode::graphics, [](DisplayMemory& d) { d.fillPixels(1); },
       [](DisplayMemory& d) { d.fillPixels(0); }},
      {"the background", DisplayMode::graphics, [](DisplayMemory& d) { d.setPaletteEntry(0, 4); },
       [](DisplayMemory& d) { d.setPaletteEntry(0, 0); }},
  };
  for (const Case& c : cases) {
    DisplayMemory display;
    // Set before the tracker's first update, so the frame kept for comparison is already in the
    // case's mode and the change under test is not hidden by a whole redraw.
    display.setMode(c.mode);
    FrameTracker tracker;
    tracker.update(display, kCursorOn);
    const Image first = tracker.frame();
    c.change(display);
    EXPECT_TRUE(tracker.update(display, kCursorOn)) << c.what;
    // Guards the case itself: a change that altered no pixel would let the remaining checks pass
    // without testing anything.
    EXPECT_NE(tracker.frame().pixels, first.pixels) << c.what;
    EXPECT_EQ(tracker.frame().pixels, wholeFrame(display, kCursorOn).pixels) << c.what;
    c.undo(display);
    EXPECT_TRUE(tracker.update(display, kCursorOn)) << c.what << " undone";
    // Compared with the saved first frame and not with a new render, so this also shows that the
    // undoing really restores the picture.
    EXPECT_EQ(tracker.frame().pixels, first.pixels) << c.what << " undone";
  }
}

TEST(FrameTracker, ThePlaneDrawnWhileTheTextScreenShowsAppearsWithTheGraphicsMode) {
  DisplayMemory display;
  display.setCursorVisible(false);
  display.setMode(DisplayMode::graphics);
  display.setPixel(5, 5, 14);
  FrameTracker tracker;
  tracker.update(display, kCursorOn);
  display.setMode(DisplayMode::text);
  ASSERT_TRUE(tracker.update(display, kCursorOn));
  // Erases the pixel at 5,5 that the tracker showed earlier and draws another while the text
  // screen is up. A tracker relying on its old picture of the plane would later bring back the
  // wrong one.
  display.fillPixels(0);
  display.setPixel(600, 300, 10);
  EXPECT_FALSE(tracker.update(display, kCursorOn)) << "the plane does not show";
  display.setMode(DisplayMode::graphics);
  ASSERT_TRUE(tracker.update(display, kCursorOn));
  EXPECT_TRUE(tracker.whole());
  EXPECT_EQ(tracker.frame().pixels, wholeFrame(display, kCursorOn).pixels);
  // The rectangle reported for this pixel starts at 16,32, not at 17,33: changes in the plane are
  // named in blocks, so a rectangle can hold pixels that did not change.
  display.setPixel(17, 33, 2);
  ASSERT_TRUE(tracker.update(display, kCursorOn));
  EXPECT_FALSE(tracker.whole());
  ASSERT_EQ(tracker.changes().size(), 1U);
  EXPECT_EQ(tracker.changes()[0].x, 16);
  EXPECT_EQ(tracker.changes()[0].y, 32);
  EXPECT_EQ(tracker.frame().pixels, wholeFrame(display, kCursorOn).pixels);
}

// Any mix of writes, modes, cursor moves, palette changes and blink phases:
// each frame is the whole render of that moment, and where it differs from
// the frame before lies inside the changes named, and inside their runs.
TEST(FrameTracker, EveryFrameIsTheWholeRenderAndItsChangesHoldEveryDifference) {
  // A fixed seed gives the same sequence on every run, so the step number in a failure message is
  // enough to find the failure again.
  std::mt19937 random(20261224);
  // Gives 0 to below - 1, and `below` must be positive. A plain remainder yields the same numbers
  // with every standard library, which std::uniform_int_distribution does not promise.
  auto draw = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  DisplayMemory display;
  FrameTracker tracker;
  std::int64_t now = 0;
  tracker.update(display, now);
  for (int step = 0; step < 150; ++step) {
    // Between 0 and 3 writes; with none, the step tests an update in which at most the time has
    // moved on.
    const int writes = draw(4);
    for (int i = 0; i < writes; ++i) {
      attractor::testing::writeAtRandom(display, random);
    }
    // Advances 0 to 39 ms, well under the cursor's toggle of about 114 ms, so some steps stay
    // within a phase and others cross into the next. Time never runs backwards.
    now += draw(40) * 1'000'000LL;
    const Image before = tracker.frame();
    const bool redrawn = tracker.update(display, now);
    const Image& frame = tracker.frame();
    ASSERT_EQ(frame.pixels, wholeFrame(display, now).pixels) << "step " << step;
    // Returning false is a promise that the picture is unchanged, so the previous frame must still
    // be exact.
    if (!redrawn) {
      ASSERT_EQ(frame.pixels, before.pixels) << "step " << step;
      continue;
    }
    if (frame.width != before.width) {
      ASSERT_TRUE(tracker.whole()) << "step " << step;
    }
    ASSERT_TRUE(wellFormed(tracker.changedRuns(), tracker.changes())) << "step " << step;
    // Pixels are compared only between frames of equal width, since otherwise the same offset
    // would mean different places in the two. A change of width has already been required to be a
    // whole frame.
    for (int y = 0; y < frame.height && frame.width == before.width; ++y) {
      const auto row = static_cast<std::ptrdiff_t>(y * frame.width);
      if (std::equal(frame.pixels.begin() + row, frame.pixels.begin() + row + frame.width,
                     before.pixels.begin() + row)) {
        continue;
      }
      for (int x = 0; x < frame.width; ++x) {
        const auto i = static_cast<std::size_t>(row + x);
        // The check runs one way only: every difference must be named, but a named pixel need not
        // differ.
        if (frame.pixels[i] != before.pixels[i]) {
          ASSERT_TRUE(inside(tracker.changes(), x, y)) << "step " << step << " at " << x << "," << y;
          ASSERT_TRUE(inside(tracker.changedRuns(), x, y)) << "step " << step << " at " << x << "," << y;
        }
      }
    }
  }
}

// The logic thread plots while the presenting thread updates without
// pause, so pixels land while their line is being copied; once the
// presenting thread has seen that a line is done, its next update shows it
// all. Line by line, each checked on its own.
TEST(FrameTracker, PixelsPlottedDuringAnUpdateShowByTheNextOne) {
  if (std::getenv("ATTRACTOR_UNDER_EMULATOR") != nullptr) {
    GTEST_SKIP() << "the emulator these tests run under cannot start a second thread";
  }
  DisplayMemory display;
  display.setMode(DisplayMode::graphics);
  FrameTracker tracker;
  tracker.update(display, kCursorOn);
  // Each colour as the frame shows it.
  DisplaySnapshot colours;
  colours.mode = DisplayMode::graphics;
  display.snapshot(colours, true);
  // Writes colour c to pixel c of the snapshot alone, leaving the display untouched. After the
  // render, shownColours.pixels[c] is the frame's 32-bit value for colour c.
  for (std::uint8_t c = 0; c < 16; ++c) {
    colours.pixels[c] = c;
  }
  Image shownColours;
  renderFrame(colours, blinkPhaseAt(kCursorOn), shownColours);
  constexpr int kRounds = 3000;
  constexpr int kPixels = 64;  // plotted along one line a round
  auto line = [](int round) { return (round * 13) % kPlaneHeight; };
  // Runs from 1 to 15 and never gives 0, the colour the line is erased with; a missed pixel could
  // not be told from a drawn one otherwise.
  auto colour = [](int round) { return static_cast<std::uint8_t>(1 + round % 15); };
  // The two counters pass each round back and forth: `plotted` says the line is complete,
  // `checked` says it has been read and may be erased.
  std::atomic<int> plotted{0};
  std::atomic<int> checked{0};
  std::thread writer([&] {
    for (int round = 1; round <= kRounds; ++round) {
      for (int x = 0; x < kPixels; ++x) {
        display.setPixel(x * 10, line(round), colour(round));
      }
      // The release pairs with the acquire in the other thread's loop: whoever reads this round
      // number also sees all 64 pixels written before it.
      plotted.store(round, std::memory_order_release);
      while (checked.load(std::memory_order_acquire) != round) {
        std::this_thread::yield();
      }
      // Erasing only after the check keeps the pixels in place while they are counted. It also
      // overlaps with the updates of the next round.
      for (int x = 0; x < kPixels; ++x) {
        display.setPixel(x * 10, line(round), 0);
      }
    }
  });
  int missed = 0;
  for (int round = 1; round <= kRounds; ++round) {
    while (plotted.load(std::memory_order_acquire) != round) {
      tracker.update(display, kCursorOn);
    }
    // The update being tested. Earlier ones may have copied the line half drawn, and this one must
    // still fetch the pixels that landed during such a copy.
    tracker.update(display, kCursorOn);
    const std::uint32_t* shown = &tracker.frame().pixels[static_cast<std::size_t>(line(round) * kPlaneWidth)];
    const std::uint32_t wanted = shownColours.pixels[colour(round)];
    for (int x = 0; x < kPixels; ++x) {
      // Misses are counted and not asserted here: leaving the test early would destroy a thread
      // that has not been joined, which ends the whole process.
      missed += shown[x * 10] != wanted ? 1 : 0;
    }
    checked.store(round, std::memory_order_release);
  }
  // Joined before the last comparison, so the final erasing is finished and the display no longer
  // changes between the update and the reference render.
  writer.join();
  EXPECT_EQ(missed, 0) << "of " << kRounds * kPixels << " pixels";
  tracker.update(display, kCursorOn);
  EXPECT_EQ(tracker.frame().pixels, wholeFrame(display, kCursorOn).pixels);
}

}  // namespace
}  // namespace attractor::machine
