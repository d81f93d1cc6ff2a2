/*
 * Stores the display as relaxed atomics that one thread can fill while another copies them out.
 * The constructor leaves a grey-on-black blank text screen, a plane of zeros and an identity
 * palette, and snapshot() later copies that state into a plain struct to render from.
 */
#include "machine/DisplayMemory.h"

namespace attractor::machine {

namespace {
constexpr TextCell kBlankGrey{32, kLightGreyOnBlack};
}

DisplayMemory::DisplayMemory() {
  fillCells(kBlankGrey);
  fillPixels(0);
  resetPalette();
}

void DisplayMemory::fillCells(TextCell cell) {
  for (auto& c : cells_) {
    c.store(pack(cell), std::memory_order_relaxed);
  }
}

void DisplayMemory::fillPixels(std::uint8_t colour) {
  for (auto& p : pixels_) {
    p.store(colour, std::memory_order_relaxed);
  }
}

void DisplayMemory::resetPalette() {
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    palette_[i].store(static_cast<std::uint8_t>(i), std::memory_order_relaxed);
  }
}

void DisplayMemory::snapshot(DisplaySnapshot& out, bool withPlane) const {
  // Read first: this acquire load pairs with setMode's release store, so cells and pixels written
  // before that mode was set are visible to the relaxed loads below.
  out.mode = mode();
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    out.cells[i] = unpack(cells_[i].load(std::memory_order_relaxed));
  }
  out.cursorRow = cursorRow();
  out.cursorColumn = cursorColumn();
  out.cursorVisible = cursorVisible();
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    out.paletteIndex[i] = palette_[i].load(std::memory_order_relaxed);
  }
  if (withPlane) {
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
      out.pixels[i] = pixels_[i].load(std::memory_order_relaxed);
    }
  }
}

}  // namespace attractor::machine
