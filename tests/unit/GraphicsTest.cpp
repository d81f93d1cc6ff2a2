// Display modes, graphics colours and plotting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "machine/display/Palette.h"
#include "tests/support/ExactDecimal.h"
#include "tests/unit/ServiceFixture.h"

namespace attractor::testing {

using namespace attractor::testing::literals;
namespace {

using services::Real;
using Graphics = ServiceFixture;

// Where a point lands, if anywhere: the one pixel that differs from 0.
std::optional<std::pair<int, int>> plottedPixel(const machine::DisplayMemory& display, std::uint8_t& colour) {
  // Scans the entire plane, so a stray pixel anywhere is noticed. With several, each further one
  // fails the test and the last is returned; with none, `colour` keeps the caller's value. A point
  // drawn in colour 0 looks the same as no point.
  std::optional<std::pair<int, int>> found;
  for (int y = 0; y < machine::kPlaneHeight; ++y) {
    for (int x = 0; x < machine::kPlaneWidth; ++x) {
      if (display.pixel(x, y) != 0) {
        EXPECT_FALSE(found) << "a second pixel at " << x << "," << y;
        found = std::pair{x, y};
        colour = display.pixel(x, y);
      }
    }
  }
  return found;
}

TEST_F(Graphics, PlotPointRoundsTiesToEvenAndDropsWhatIsOffTheScreen) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  struct Case {
    Real x;
    Real y;
    std::int16_t colour;
    std::optional<std::pair<int, int>> pixel;  // nothing: not drawn
    std::uint8_t drawnColour;
  };
  // Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2, and 638.5 gives 638 while 639.5 gives
  // 640 and is dropped. The range counts after rounding, so -0.5 lands on 0 but -0.51 on -1, off
  // the screen. Colours keep their low four bits: 31 and -1 both give 15, 16 and -32768 give 0.
  const Case cases[] = {
      {0.5_real, 1.5_real, 9, std::pair{0, 2}, 9},
      {2.5_real, 3.5_real, 9, std::pair{2, 4}, 9},
      {-0.5_real, -0.5_real, 12, std::pair{0, 0}, 12},
      {638.5_real, 479.4_real, 10, std::pair{638, 479}, 10},
      {639.5_real, 0, 10, std::nullopt, 0},  // x rounds to 640
      {5, 479.5_real, 10, std::nullopt, 0},  // y rounds to 480
      {-0.51_real, 3, 10, std::nullopt, 0},
      {639.49_real, 479.49_real, 11, std::pair{639, 479}, 11},
      {5, -0.5_real, 13, std::pair{5, 0}, 13},
      {5, -0.51_real, 13, std::nullopt, 0},
      {-0.99_real, -0.99_real, 10, std::nullopt, 0},
      {-std::numeric_limits<Real>::infinity(), 10, 10, std::nullopt, 0},
      {1000000, 10, 10, std::nullopt, 0},
      {32767.5_real, 10, 10, std::nullopt, 0},  // beyond 16 bits
      {nan, 10, 10, std::nullopt, 0},
      {10, nan, 10, std::nullopt, 0},
      {std::numeric_limits<Real>::infinity(), 10, 10, std::nullopt, 0},
      {7, 8, 16, std::nullopt, 0},  // colour 16 draws colour 0
      {7, 8, 31, std::pair{7, 8}, 15},
      {7, 8, -1, std::pair{7, 8}, 15},
      {7, 8, -32768, std::nullopt, 0},
  };
  s_.setScreenMode(12);
  for (const Case& c : cases) {
    // Each case needs an empty plane, or the point of the case before would be found as a second
    // pixel.
    s_.clearScreen();
    s_.plotPoint(c.x, c.y, c.colour);
    // Stays 0 when nothing is found, which is what the undrawn cases expect as their colour.
    std::uint8_t colour = 0;
    const auto pixel = plottedPixel(vm_.display(), colour);
    EXPECT_EQ(pixel, c.pixel) << static_cast<double>(c.x) << "," << static_cast<double>(c.y);
    EXPECT_EQ(colour, c.drawnColour) << static_cast<double>(c.x) << "," << static_cast<double>(c.y);
  }
}

TEST_F(Graphics, PlotPointReplacesTheOldColour) {
  s_.setScreenMode(12);
  s_.plotPoint(3, 3, 9);
  // 9 and 14 tell replacing from mixing: combining their bits with OR would give 15 and with XOR
  // 7, and only a plain overwrite leaves 14.
  s_.plotPoint(3, 3, 14);
  EXPECT_EQ(vm_.display().pixel(3, 3), 14);
}

TEST_F(Graphics, APendingFaultSkipsExactlyOnePointAndIsForgotten) {
  s_.setScreenMode(12);
  // Leaves an arithmetic fault pending without ending the program; the next plotPoint takes it up,
  // draws nothing and clears it, so the same call made again does draw.
  faultingAssignment(services::kErrorOverflow);
  s_.plotPoint(10, 10, 9);
  EXPECT_EQ(vm_.display().pixel(10, 10), 0);
  EXPECT_EQ(ServicesProbe::pendingArithmeticFault(s_), services::ArithmeticFaults::kNone);
  s_.plotPoint(10, 10, 9);
  EXPECT_EQ(vm_.display().pixel(10, 10), 9);
  // A point dropped for its own reasons clears a pending fault too.
  faultingAssignment(services::kErrorArgument);
  s_.plotPoint(-50, 10, 9);
  EXPECT_EQ(ServicesProbe::pendingArithmeticFault(s_), services::ArithmeticFaults::kNone);
}

TEST_F(Graphics, PlotPointInTextModeIsRefused) {
  // No setScreenMode comes first, so the services are still in the text mode they start in.
  EXPECT_EQ(endStatus([&] { s_.plotPoint(1, 1, 9); }), 5);
}

TEST_F(Graphics, OnlyModesZeroAndTwelve) {
  for (const int mode : {1, 2, 11, 13, -1}) {
    // Each mode gets services of its own, so a refusal, which ends the program, cannot influence
    // the result for the next mode.
    services::Services fresh(vm_, services::kDefaultStatementNanos, nullptr);
    fresh.startServices();
    EXPECT_EQ(endStatus([&] { fresh.setScreenMode(static_cast<std::int16_t>(mode)); }), 5) << mode;
  }
}

TEST_F(Graphics, SwitchingClearsButTheSameModeKeepsThePicture) {
  // Colours, position and text all differ from the defaults, so the checks after the switches can
  // tell a reset from a value that was never touched.
  s_.setColour(12, 1);
  s_.locate(5, 5);
  s_.printText("text");
  s_.setScreenMode(12);
  EXPECT_EQ(vm_.display().mode(), machine::DisplayMode::graphics);
  EXPECT_EQ(ServicesProbe::graphicsScreen(s_).colour(), 15);
  s_.plotPoint(100, 100, 9);
  // Makes the drawing colour 0, so finding 15 after the repeated setScreenMode proves that the
  // call reset it even though it cleared nothing.
  s_.setColour(0, 0);
  s_.setScreenMode(12);  // already in effect: nothing is cleared
  EXPECT_EQ(vm_.display().pixel(100, 100), 9);
  EXPECT_EQ(ServicesProbe::graphicsScreen(s_).colour(), 15);  // but the colour is reset

  s_.setScreenMode(0);
  EXPECT_EQ(vm_.display().mode(), machine::DisplayMode::text);
  EXPECT_EQ(rowText(5), "");
  EXPECT_EQ(cell(5, 5).attribute, 0x07);
  EXPECT_EQ(ServicesProbe::textScreen(s_).attribute(), 0x07);
  EXPECT_EQ(ServicesProbe::textScreen(s_).row(), 1);
  EXPECT_EQ(ServicesProbe::textScreen(s_).column(), 1);

  s_.setScreenMode(12);
  EXPECT_EQ(vm_.display().pixel(100, 100), 0);  // a real switch clears the plane
}

TEST_F(Graphics, ColourInModeTwelveTakesLowBitsAndSetsTheBackground) {
  s_.setScreenMode(12);
  machine::DisplaySnapshot snapshot;
  // The colour keeps its low four bits, 17 & 15 = 1, while the second argument goes to palette
  // entry 0 and so recolours the background.
  s_.setColour(17, 1);  // EGA value 1: blue
  EXPECT_EQ(ServicesProbe::graphicsScreen(s_).colour(), 1);
  vm_.display().snapshot(snapshot, false);
  EXPECT_EQ(snapshot.paletteIndex[0], 1);
  s_.setColour(-1, 0);  // no error; black background
  EXPECT_EQ(ServicesProbe::graphicsScreen(s_).colour(), 15);
  vm_.display().snapshot(snapshot, false);
  EXPECT_EQ(snapshot.paletteIndex[0], 0);
  // Only entry 0 follows the background; the other fifteen must still map to themselves after both
  // calls.
  for (int entry = 1; entry < 16; ++entry) {
    EXPECT_EQ(snapshot.paletteIndex[static_cast<std::size_t>(entry)], entry);
  }
  // 100 is 6 * 16 + 4, so the low four bits leave colour 4.
  s_.setColour(100);  // one argument: no range check in this mode either
  EXPECT_EQ(ServicesProbe::graphicsScreen(s_).colour(), 4);
}

TEST_F(Graphics, ClearScreenInModeTwelveBlanksThePlane) {
  s_.setScreenMode(12);
  s_.plotPoint(1, 1, 9);
  // The last pixel of the plane, which would survive a clear that stopped short.
  s_.plotPoint(639, 479, 9);
  s_.clearScreen();
  EXPECT_EQ(vm_.display().pixel(1, 1), 0);
  EXPECT_EQ(vm_.display().pixel(639, 479), 0);
}

TEST(EgaColours, MapToTheNearestStandardColour) {
  // EGA values have six bits, two for each of red, green and blue, so they do not simply count up
  // with the sixteen standard colours: 20 is brown, standard colour 6, and 56 is dark grey,
  // standard colour 8.
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0}, {1, 1}, {7, 7}, {20, 6}, {56, 8}, {63, 15}, {57, 9}};
  for (const auto& [ega, standard] : cases) {
    // Widened to int for the message, because a std::uint8_t would be printed as a character.
    EXPECT_EQ(machine::standardColourForEga(ega), standard) << int{ega};
  }
}

}  // namespace
}  // namespace attractor::testing
