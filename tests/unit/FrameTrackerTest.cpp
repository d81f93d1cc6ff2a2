// The frame tracker redraws what changed, the whole frame after a change of
// mode, and the blink only where something on the screen blinks.
#include <gtest/gtest.h>

#include "machine/FrameTracker.h"

namespace attractor::machine {
namespace {

// Machine times in two blink phases of the cursor (it toggles every 8 VGA
// frames of 1/70 s) with the text blink unchanged.
constexpr std::int64_t kCursorOn = 0;
constexpr std::int64_t kCursorOff = 8 * 1'000'000'000LL / 70 + 1'000'000;

TEST(FrameTracker, TheFirstFrameIsWholeAndAnUnchangedDisplayIsNotRedrawn) {
  DisplayMemory display;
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
  tracker.invalidate();
  EXPECT_TRUE(tracker.update(display, kCursorOn));
  EXPECT_TRUE(tracker.whole());
}

TEST(FrameTracker, AChangedCellIsTheOnlyChange) {
  DisplayMemory display;
  display.setCursorVisible(false);
  FrameTracker tracker;
  tracker.update(display, kCursorOn);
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
  ASSERT_TRUE(tracker.update(display, kCursorOff));
  EXPECT_FALSE(tracker.whole());
  display.setMode(DisplayMode::text);
  ASSERT_TRUE(tracker.update(display, kCursorOn));
  EXPECT_TRUE(tracker.whole());
  EXPECT_EQ(tracker.frame().height, kTextPixelHeight);
}

TEST(FrameTracker, TheBlinkRedrawsWhereTheCursorShowsOrACellBlinks) {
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
    tracker.update(display, kCursorOn);
    const Image before = tracker.frame();
    EXPECT_EQ(tracker.update(display, kCursorOff), c.redrawn) << c.what;
    if (c.redrawn) {
      // The frame shows the new phase, as a whole render of it does.
      DisplaySnapshot snapshot;
      display.snapshot(snapshot, false);
      Image whole;
      renderFrame(snapshot, blinkPhaseAt(kCursorOff), whole);
      EXPECT_EQ(tracker.frame().pixels, whole.pixels) << c.what;
      EXPECT_EQ(tracker.changes().empty(), !c.cursorVisible) << c.what;
    }
    EXPECT_EQ(tracker.frame().pixels != before.pixels, c.cursorVisible) << c.what << ": only the cursor shows it";
  }
}

}  // namespace
}  // namespace attractor::machine
