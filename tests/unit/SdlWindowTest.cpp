// The window's own rules, apart from any display: the smallest size it is
// put back to without a window manager, and when it asks the window
// manager for full screen instead of covering the display itself.
#include <gtest/gtest.h>

#include <optional>

#include "machine/display/WindowSize.h"
#include "machine/sdl/DesktopFullScreen.h"

namespace attractor::machine {
namespace {

TEST(SdlWindow, ASizeSmallerEitherWayIsPutBackToTheMinimum) {
  struct Case {
    WindowSize asked;
    std::optional<WindowSize> raised;
  };
  const Case cases[] = {
      {{300, 200}, WindowSize{640, 480}},    // smaller both ways
      {{1000, 200}, WindowSize{1000, 480}},  // too low only: the width stays
      {{300, 700}, WindowSize{640, 700}},    // too narrow only: the height stays
      {{639, 480}, WindowSize{640, 480}},   {{640, 479}, WindowSize{640, 480}},
      {{640, 480}, std::nullopt},  // the minimum itself
      {{1280, 1024}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raisedToMinimum(c.asked), c.raised) << c.asked.width << "x" << c.asked.height;
  }
}

TEST(SdlWindow, TheFirstSizeIsTheLargestWholeMultipleOfTheTextScreenInNineTenths) {
  struct Case {
    int usableWidth, usableHeight;
    WindowSize first;
  };
  const Case cases[] = {
      {1280, 1024, {720, 540}},    // 1440 x 1080 would not fit
      {1600, 1200, {1440, 1080}},  // exactly nine tenths
      {1599, 1200, {720, 540}},    // a pixel short of it
      {3840, 2160, {2160, 1620}},  // the height decides
      {640, 480, {720, 540}},      // never smaller than one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstWindowSize(c.usableWidth, c.usableHeight), c.first) << c.usableWidth << "x" << c.usableHeight;
  }
}

TEST(SdlWindow, ThePictureIsTheLargestFourByThreeBoxCentred) {
  struct Case {
    int width, height;
    int x, y, boxWidth, boxHeight;
  };
  const Case cases[] = {
      {720, 540, 0, 0, 720, 540},    // 4:3 itself
      {1000, 700, 33, 0, 933, 700},  // wide: bars left and right
      {640, 700, 0, 110, 640, 480},  // tall: bars above and below
      {1281, 960, 0, 0, 1280, 960},  // one column over: the box keeps to the left
  };
  for (const Case& c : cases) {
    const WindowBox box = largestFourByThree(c.width, c.height);
    EXPECT_EQ(box.x, c.x) << c.width << "x" << c.height;
    EXPECT_EQ(box.y, c.y) << c.width << "x" << c.height;
    EXPECT_EQ(box.width, c.boxWidth) << c.width << "x" << c.height;
    EXPECT_EQ(box.height, c.boxHeight) << c.width << "x" << c.height;
  }
}

TEST(SdlWindow, OnlyAWindowManagerThatOffersFullScreenIsAskedForIt) {
  constexpr unsigned long kManager = 0x200001;
  constexpr unsigned long kFullScreen = 345;
  constexpr unsigned long kOtherState = 346;
  struct Case {
    const char* what;
    WindowManagerHints hints;
    bool asked;
  };
  const Case cases[] = {
      {"no window manager", {{}, {}, {}, kFullScreen}, false},
      {"one that offers full screen", {{kManager}, {kManager}, {kOtherState, kFullScreen}, kFullScreen}, true},
      {"one that offers other states only", {{kManager}, {kManager}, {kOtherState}, kFullScreen}, false},
      {"one that has gone: its window names no manager", {{kManager}, {}, {kFullScreen}, kFullScreen}, false},
      {"one that has gone: its window id taken by another",
       {{kManager}, {0x400007}, {kFullScreen}, kFullScreen},
       false},
      {"a supported list without the manager's window", {{}, {}, {kFullScreen}, kFullScreen}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offersFullScreen(c.hints), c.asked) << c.what;
  }
}

}  // namespace
}  // namespace attractor::machine
