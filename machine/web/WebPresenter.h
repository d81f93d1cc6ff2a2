#pragma once
// The page's picture: the frame rendered from display memory, only the
// rectangles that changed, handed to the page's canvas; and the text
// screen's characters for the page's screen-reader mirror when they change.
// Where the page asks for it (a box with more device pixels than the frame,
// or an engine that shows a scaled canvas with nearest pixels), the frame
// is also scaled sharp here, by the window's scaler, to the box's device
// pixels, and the changed parts of that handed over too. The page reads
// both pictures straight from this memory, as RGBA bytes.
#include <array>
#include <cstdint>
#include <vector>

#include "machine/display/DisplayMemory.h"
#include "machine/display/FrameTracker.h"
#include "machine/display/ScaleImage.h"

namespace attractor::machine {

class WebPresenter {
 public:
  WebPresenter();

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
  // The frame's changes scaled to the page's box, when it wants them so.
  void sendScaled(bool changed);

  FrameTracker tracker_;
  Image canvasFrame_;  // the frame as the canvas's RGBA bytes
  SharpScaler scaler_;
  std::vector<std::uint32_t> scaled_;  // the box's pixels, scaled from it
  std::vector<PixelRect> written_;     // the parts of it written this time
  int scaledWidth_ = 0;
  int scaledHeight_ = 0;
  // The characters last sent, and the mode they were in.
  std::array<std::uint8_t, kTextCells> codes_{};
  DisplayMode mode_ = DisplayMode::text;
  bool textSent_ = false;
};

}  // namespace attractor::machine
