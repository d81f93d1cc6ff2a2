#pragma once
// A window's picture held in memory of its client area's size: the frame
// rendered from display memory and scaled "sharp bilinear" into the
// largest 4:3 box of the area, the rest black. After a whole frame only
// what changed is scaled again. The window shows the parts it names one to
// one; nothing here touches a window, so it is the same on every system.
#include <cstdint>
#include <vector>

#include "machine/display/DisplayMemory.h"
#include "machine/display/FrameTracker.h"
#include "machine/display/ScaleImage.h"

namespace attractor::machine {

class ClientPicture {
 public:
  // New pixels for the picture (a new or resized client area, or none):
  // the next update scales the frame into them whole.
  void setTarget(PixelTarget target);
  // Brings the pixels up to the display as it shows at `nowNanos`; the
  // parts of the target it wrote (none when nothing visible changed or
  // there are no pixels).
  const std::vector<PixelRect>& update(const DisplayMemory& display, std::int64_t nowNanos);
  // Whether the pixels hold a whole frame, which may be shown as it is.
  [[nodiscard]] bool drawn() const { return drawn_; }
  // The frame as last updated, at the screen's own size.
  [[nodiscard]] const Image& frame() const { return tracker_.frame(); }

 private:
  PixelTarget target_{nullptr, 0, 0, 0};
  bool drawn_ = false;
  FrameTracker tracker_;
  SharpScaler scaler_;
  std::vector<PixelRect> written_;
};

}  // namespace attractor::machine
