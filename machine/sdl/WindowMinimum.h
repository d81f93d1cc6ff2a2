#pragma once
// The smallest window: the graphics plane's size. A window manager holds it
// itself (the window's hints name it); without one the window takes
// whatever size is asked, and is put back to the minimum where it is
// smaller either way.
#include <algorithm>
#include <optional>

#include "machine/display/DisplayMemory.h"

namespace attractor::machine {

struct WindowSize {
  int width;
  int height;
  bool operator==(const WindowSize&) const = default;
};

inline constexpr WindowSize kMinimumWindow{kPlaneWidth, kPlaneHeight};

// The size a window of `size` is put back to; nothing where it is large
// enough both ways.
constexpr std::optional<WindowSize> raisedToMinimum(WindowSize size) {
  if (size.width < kMinimumWindow.width || size.height < kMinimumWindow.height) {
    return WindowSize{std::max(size.width, kMinimumWindow.width), std::max(size.height, kMinimumWindow.height)};
  }
  return std::nullopt;
}

}  // namespace attractor::machine
