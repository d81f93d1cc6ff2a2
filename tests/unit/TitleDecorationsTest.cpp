// The decorations one call at a time: colours per glyph, the frame's shared
// draws and corners, and the two runs of tones.
#include <gtest/gtest.h>

#include "flow/TitleDecorations.h"
#include "machine/sound/SpeakerRecording.h"
#include "services/time/TickClock.h"
#include "tests/unit/ServiceFixture.h"

namespace attractor::testing {
namespace {

using Decorations = ServiceFixture;

TEST_F(Decorations, TheBoxFrameSharesItsColourDrawsAndKeepsTheCornersInColumn72sColour) {
  flow::TitleDecorations decorations(s_);
  s_.seedRandom(1234);
  int changed = 0;
  std::uint8_t previous72 = 0;
  for (int frame = 0; frame < 20; ++frame) {
    decorations.drawBoxFrame();
    for (int column = 9; column <= 72; ++column) {
      ASSERT_EQ(cell(4, column).attribute, cell(19, column).attribute) << column;  // one draw per column
    }
    for (int row = 5; row <= 18; ++row) {
      ASSERT_EQ(cell(row, 8).attribute, cell(row, 73).attribute) << row;  // one draw per row
    }
    const std::uint8_t column72 = cell(4, 72).attribute;
    for (const auto& [row, column] : {std::pair{4, 8}, {4, 73}, {19, 8}, {19, 73}}) {
      ASSERT_EQ(cell(row, column).attribute, column72) << row << "," << column;
    }
    EXPECT_GE(column72, 9);
    EXPECT_LE(column72, 15);
    changed += frame > 0 && column72 != previous72 ? 1 : 0;
    previous72 = column72;
  }
  EXPECT_GT(changed, 5);  // each call draws afresh
  // The frame leaves the inside of the box and the current colour as drawn.
  EXPECT_EQ(rowText(10), std::string(7, ' ') + "\xBA" + std::string(64, ' ') + "\xBA");
  EXPECT_EQ(ServicesProbe::textScreen(s_).attribute(), cell(18, 8).attribute);
}

TEST_F(Decorations, TheToneRunsAreElevenTonesOfTwoTicksEachWay) {
  flow::TitleDecorations decorations(s_);
  decorations.playRisingRun();
  decorations.playFallingRun();
  s_.drainTones();
  const services::TickClock clock(vm_);
  const auto tones = machine::soundedTones(vm_.speakerLog(), 0, clock.unitsSinceMidnight());
  ASSERT_EQ(tones.size(), 22U);
  for (int i = 0; i < 11; ++i) {
    const int rising = 440 + 44 * i;
    const int falling = 880 - 44 * i;
    EXPECT_EQ(tones[static_cast<std::size_t>(i)].divisor, 1193182 / rising) << rising;
    EXPECT_EQ(tones[static_cast<std::size_t>(11 + i)].divisor, 1193182 / falling) << falling;
  }
  for (std::size_t i = 0; i < tones.size(); ++i) {
    EXPECT_EQ(tones[i].lengthUnits, 64) << i;
    if (i > 0) {
      EXPECT_EQ(tones[i].startUnit, tones[i - 1].startUnit + 64) << i;  // back to back
    }
  }
}

}  // namespace
}  // namespace attractor::testing
