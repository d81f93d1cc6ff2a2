/*
 * Keeps a caller's pixel buffer in step with the display: the tracker renders the frame, and the
 * scaler draws it whole after a new target or frame size, or else part by part.
 */
#include "machine/display/ClientPicture.h"

#include "machine/display/WindowSize.h"

namespace attractor::machine {

void ClientPicture::setTarget(PixelTarget target) {
  target_ = target;
  drawn_ = false;
  // An unchanged display would otherwise make the tracker's update return false and leave the new
  // pixels undrawn.
  tracker_.invalidate();
}

const std::vector<PixelRect>& ClientPicture::update(const DisplayMemory& display, std::int64_t nowNanos) {
  written_.clear();
  if (target_.pixels == nullptr || !tracker_.update(display, nowNanos)) {
    return written_;
  }
  const Image& frame = tracker_.frame();
  if (!drawn_ || tracker_.whole()) {
    const WindowBox box = largestFourByThree(target_.width, target_.height);
    scaler_.scale(frame, target_, box.x, box.y, box.width, box.height);
    written_.push_back(PixelRect{0, 0, target_.width, target_.height});
    drawn_ = true;
    return written_;
  }
  for (const PixelRect& part : tracker_.changes()) {
    written_.push_back(scaler_.scalePart(frame, target_, part));
  }
  return written_;
}

}  // namespace attractor::machine
