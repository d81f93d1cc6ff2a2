#pragma once
// What a screen shows of display memory, frame by frame: the last frame
// shown, and on each update the picture brought up to display memory and
// the blink phase, with where it changed. Every machine that shows the
// display (the window, the page) keeps one, so they redraw alike.
#include <cstdint>
#include <memory>
#include <vector>

#include "machine/display/DisplayMemory.h"
#include "machine/display/FrameRenderer.h"

namespace attractor::machine {

class FrameTracker {
 public:
  FrameTracker();

  // Brings the frame up to `display` at machine time `nowNanos`; false when
  // nothing visible changed (the frame and the changes are then as before).
  bool update(const DisplayMemory& display, std::int64_t nowNanos);

  // The frame as last updated: 720x400 for text, 640x480 for graphics.
  [[nodiscard]] const Image& frame() const { return frame_; }
  // Whether the last update made a whole new frame: the first one, one
  // after `invalidate`, or one of another size than the frame before
  // (a change of mode). Its changes are then the whole frame.
  [[nodiscard]] bool whole() const { return whole_; }
  // Where the last update changed the frame.
  [[nodiscard]] const std::vector<PixelRect>& changes() const { return changes_; }
  // The same finer, row by row and left to right: the runs of pixels
  // rendered again (on the plane, the pixels that changed).
  [[nodiscard]] const std::vector<PixelRun>& changedRuns() const { return runs_; }

  // Whether the frame as last shown changes with the blink phase.
  [[nodiscard]] bool blinks() const;

  // The next update renders the whole frame, changed or not.
  void invalidate() { shownOnce_ = false; }

 private:
  // Between updates both hold the display as last shown; an update copies
  // into `latest_` only the rows written since (`copied_`), and brings
  // `shown_` up to it where they differ.
  std::unique_ptr<DisplaySnapshot> shown_;
  std::unique_ptr<DisplaySnapshot> latest_;
  CopiedRows copied_;
  BlinkPhase shownBlink_{false, false};
  bool shownOnce_ = false;
  bool whole_ = true;
  Image frame_;
  std::vector<PixelRect> changes_;
  std::vector<PixelRun> runs_;
};

// Whether the blink phase changes the picture: a text screen with a visible
// cursor or a cell with the blink bit.
bool showsBlinking(const DisplaySnapshot& display);

}  // namespace attractor::machine
