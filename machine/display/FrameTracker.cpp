/*
 * Keeps a rendered frame up to date with display memory and tells what changed. Each update
 * refreshes the latest snapshot, narrows the rows copied to those that differ from the shown
 * snapshot, renders those, and then makes the shown snapshot equal to the latest. Because an
 * update leaves the two equal, the next one need compare only the copied rows. An update that
 * finds nothing visible returns early and leaves the frame as it is.
 */
#include "machine/display/FrameTracker.h"

#include <algorithm>
#include <cstddef>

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

namespace {

bool sameRegisters(const DisplaySnapshot& a, const DisplaySnapshot& b) {
  return a.mode == b.mode && a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn &&
         a.cursorVisible == b.cursorVisible && a.paletteIndex == b.paletteIndex;
}

// Of the rows just copied into `now`, those that differ from `shown`.
DisplayRows rowsThatDiffer(const DisplaySnapshot& shown, const DisplaySnapshot& now, const DisplayRows& copied) {
  // A write count says only that a row was written; rewriting the same values leaves nothing to
  // render, and such rows are dropped here.
  DisplayRows differ;
  for (std::size_t row = 0; row < copied.cells.size(); ++row) {
    const auto first = static_cast<std::ptrdiff_t>(row * kTextColumns);
    differ.cells[row] =
        copied.cells[row] &&
        !std::equal(now.cells.begin() + first, now.cells.begin() + first + kTextColumns, shown.cells.begin() + first);
  }
  for (std::size_t y = 0; y < copied.plane.size(); ++y) {
    const auto first = static_cast<std::ptrdiff_t>(y * kPlaneWidth);
    differ.plane[y] =
        copied.plane[y] &&
        !std::equal(now.pixels.begin() + first, now.pixels.begin() + first + kPlaneWidth, shown.pixels.begin() + first);
  }
  return differ;
}

// Makes `shown` equal to `now` again, where only `rows` and the registers differ.
void catchUp(DisplaySnapshot& shown, const DisplaySnapshot& now, const DisplayRows& rows) {
  shown.mode = now.mode;
  shown.cursorRow = now.cursorRow;
  shown.cursorColumn = now.cursorColumn;
  shown.cursorVisible = now.cursorVisible;
  shown.paletteIndex = now.paletteIndex;
  for (std::size_t row = 0; row < rows.cells.size(); ++row) {
    if (rows.cells[row]) {
      const auto first = static_cast<std::ptrdiff_t>(row * kTextColumns);
      std::copy(now.cells.begin() + first, now.cells.begin() + first + kTextColumns, shown.cells.begin() + first);
    }
  }
  for (std::size_t y = 0; y < rows.plane.size(); ++y) {
    if (rows.plane[y]) {
      const auto first = static_cast<std::ptrdiff_t>(y * kPlaneWidth);
      std::copy(now.pixels.begin() + first, now.pixels.begin() + first + kPlaneWidth, shown.pixels.begin() + first);
    }
  }
}

}  // namespace

FrameTracker::FrameTracker()
    : shown_(std::make_unique<DisplaySnapshot>()), latest_(std::make_unique<DisplaySnapshot>()) {}

bool FrameTracker::blinks() const {
  // A default snapshot has its cursor visible and would count as blinking, so a first frame must
  // have been shown.
  return shownOnce_ && showsBlinking(*shown_);
}

bool FrameTracker::update(const DisplayMemory& display, std::int64_t nowNanos) {
  // The refresh runs as an argument, before the function's body, so the comparison sees latest_
  // already filled.
  const DisplayRows differ = rowsThatDiffer(*shown_, *latest_, display.refresh(*latest_, copied_));
  const BlinkPhase blink = blinkPhaseAt(nowNanos);
  const bool blinkChanged = blink.cursorOn != shownBlink_.cursorOn || blink.textOn != shownBlink_.textOn;
  const bool blinkMatters = blinkChanged && showsBlinking(*latest_);
  // When a new phase does not matter, shownBlink_ keeps the old one, which still describes the
  // frame, as nothing in it blinks.
  if (shownOnce_ && !blinkMatters && differ.none() && sameRegisters(*latest_, *shown_)) {
    return false;
  }
  const int widthBefore = frame_.width;
  const int heightBefore = frame_.height;
  if (shownOnce_) {
    changes_ = renderChanges(*shown_, shownBlink_, *latest_, blink, frame_, differ, runs_);
    // Text and graphics frames differ in size, so a change of mode counts as whole; a palette
    // change in graphics keeps the size and arrives as one full rectangle instead.
    whole_ = frame_.width != widthBefore || frame_.height != heightBefore;
  } else {
    renderFrame(*latest_, blink, frame_);
    whole_ = true;
  }
  if (whole_) {
    changes_.assign(1, PixelRect{0, 0, frame_.width, frame_.height});
    wholeRuns(frame_, runs_);
  }
  // Only after rendering, which compares the two snapshots; done earlier, it would leave no
  // difference to find.
  catchUp(*shown_, *latest_, differ);
  shownBlink_ = blink;
  shownOnce_ = true;
  return true;
}

}  // namespace attractor::machine
