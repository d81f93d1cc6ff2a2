#pragma once
// A desktop window's sizes, the same for every window machine: its first
// size, its smallest, and the box it shows the picture in.
#include <algorithm>
#include <optional>

#include "machine/display/DisplayMemory.h"
#include "machine/display/FrameRenderer.h"

namespace attractor::machine {

struct WindowSize {
  int width;
  int height;
  bool operator==(const WindowSize&) const = default;
};

// The smallest window: the graphics plane's size. A window manager holds it
// itself (the window's hints name it); without one the window takes
// whatever size is asked, and is put back to the minimum where it is
// smaller either way.
inline constexpr WindowSize kMinimumWindow{kPlaneWidth, kPlaneHeight};

// The size a window of `size` is put back to; nothing where it is large
// enough both ways.
constexpr std::optional<WindowSize> raisedToMinimum(WindowSize size) {
  if (size.width < kMinimumWindow.width || size.height < kMinimumWindow.height) {
    return WindowSize{std::max(size.width, kMinimumWindow.width), std::max(size.height, kMinimumWindow.height)};
  }
  return std::nullopt;
}

// The first size: the 4:3 box at a whole multiple of the text screen's
// width (720 x 540, 1440 x 1080, ...), the largest that fits nine tenths of
// the usable screen.
constexpr WindowSize firstWindowSize(int usableWidth, int usableHeight) {
  constexpr int kWidth = kTextPixelWidth;
  constexpr int kHeight = kTextPixelWidth * 3 / 4;
  const int factor = std::max(1, std::min(usableWidth * 9 / 10 / kWidth, usableHeight * 9 / 10 / kHeight));
  return WindowSize{kWidth * factor, kHeight * factor};
}

struct WindowBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The largest 4:3 box centred in a drawing area of width x height.
constexpr WindowBox largestFourByThree(int width, int height) {
  WindowBox box{0, 0, width, height};
  if (width * 3 > height * 4) {
    box.width = height * 4 / 3;
    box.x = (width - box.width) / 2;
  } else {
    box.height = width * 3 / 4;
    box.y = (height - box.height) / 2;
  }
  return box;
}

}  // namespace attractor::machine
