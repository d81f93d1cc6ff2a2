/*
 * Decides whether the picture has to be redrawn and keeps the last one drawn. update() takes a
 * snapshot, compares it and the blink phase with what was last shown, and returns false when
 * nothing visible differs. Otherwise it redraws into the same image, records the changed
 * rectangles and makes the new snapshot the shown one.
 */
#include "machine/FrameTracker.h"

#include <utility>

namespace attractor::machine {

bool showsBlinking(const DisplaySnapshot& display) {
  if (display.mode != DisplayMode::text) {
    return false;
  }
  if (display.cursorVisible) {
    return true;
  }
  for (const TextCell& cell : display.cells) {
    if ((cell.attribute & 0x80) != 0) {
      return true;
    }
  }
  return false;
}

FrameTracker::FrameTracker()
    : shown_(std::make_unique<DisplaySnapshot>()), latest_(std::make_unique<DisplaySnapshot>()) {}

bool FrameTracker::update(const DisplayMemory& display, std::int64_t nowNanos) {
  const bool graphics = display.mode() == DisplayMode::graphics;
  display.snapshot(*latest_, graphics);
  const BlinkPhase blink = blinkPhaseAt(nowNanos);
  // Compared with the phase last drawn, not last polled: the early return below leaves shownBlink_
  // alone.
  const bool blinkChanged = blink.cursorOn != shownBlink_.cursorOn || blink.textOn != shownBlink_.textOn;
  const bool blinkMatters = blinkChanged && showsBlinking(*latest_);
  if (shownOnce_ && !blinkMatters && *latest_ == *shown_) {
    return false;
  }
  const int widthBefore = frame_.width;
  const int heightBefore = frame_.height;
  if (shownOnce_) {
    changes_ = renderChanges(*shown_, shownBlink_, *latest_, blink, frame_);
    // After a change of size the old rectangles no longer describe the image, so one rectangle
    // covering it replaces them.
    whole_ = frame_.width != widthBefore || frame_.height != heightBefore;
  } else {
    renderFrame(*latest_, blink, frame_);
    whole_ = true;
  }
  if (whole_) {
    changes_.assign(1, PixelRect{0, 0, frame_.width, frame_.height});
  }
  // Swapping the pointers avoids copying a snapshot; the older buffer is refilled by the next
  // call.
  std::swap(latest_, shown_);
  shownBlink_ = blink;
  shownOnce_ = true;
  return true;
}

}  // namespace attractor::machine
