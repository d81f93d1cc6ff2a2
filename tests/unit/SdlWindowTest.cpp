// The window's own rules, apart from any display: the smallest size it is
// put back to without a window manager, and when it asks the window
// manager for full screen instead of covering the display itself.
#include <gtest/gtest.h>

#include <optional>

#include "machine/sdl/DesktopFullScreen.h"
#include "machine/sdl/WindowMinimum.h"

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
