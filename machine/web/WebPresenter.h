#pragma once
// The page's picture: the frame rendered from display memory, only the
// rectangles that changed, handed to the page's canvas; and the text
// screen's characters for the page's screen-reader mirror when they change.
#include <array>
#include <cstdint>
#include <vector>

#include "machine/display/DisplayMemory.h"
#include "machine/display/FrameTracker.h"

namespace attractor::machine {

class WebPresenter {
 public:
  void presentIfChanged(const DisplayMemory& display, std::int64_t nowNanos);
  // Whether the picture last shown changes with the blink phase.
  [[nodiscard]] bool blinks() const { return tracker_.blinks(); }
  // A fresh display (the restart): the next present draws it whole.
  void invalidate() {
    tracker_.invalidate();
    textSent_ = false;
  }

 private:
  void sendText(const DisplayMemory& display);

  FrameTracker tracker_;
  std::vector<std::uint8_t> rgba_;
  // The characters last sent, and the mode they were in.
  std::array<std::uint8_t, kTextCells> codes_{};
  DisplayMode mode_ = DisplayMode::text;
  bool textSent_ = false;
};

}  // namespace attractor::machine
