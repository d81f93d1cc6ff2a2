#include "machine/display/DisplayMemory.h"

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
  for (auto& writes : cellRowWrites_) {
    countWrite(writes);
  }
}

void DisplayMemory::fillPixels(std::uint8_t colour) {
  for (auto& p : pixels_) {
    p.store(colour, std::memory_order_relaxed);
  }
  for (auto& writes : planeRowWrites_) {
    countWrite(writes);
  }
}

void DisplayMemory::resetPalette() {
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    palette_[i].store(static_cast<std::uint8_t>(i), std::memory_order_relaxed);
  }
}

namespace {

// Whether a row's count says it was written since the reader copied it;
// takes the new count as copied. The acquire pairs with the writer's
// release: the copy that follows sees every write counted so far.
bool takeRow(const std::atomic<std::uint32_t>& writes, std::uint32_t& copied, bool once) {
  const std::uint32_t now = writes.load(std::memory_order_acquire);
  if (once && now == copied) {
    return false;
  }
  copied = now;
  return true;
}

}  // namespace

DisplayRows DisplayMemory::refresh(DisplaySnapshot& out, CopiedRows& copied) const {
  DisplayRows rows;
  out.mode = mode();
  out.cursorRow = cursorRow();
  out.cursorColumn = cursorColumn();
  out.cursorVisible = cursorVisible();
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    out.paletteIndex[i] = palette_[i].load(std::memory_order_relaxed);
  }
  for (std::size_t row = 0; row < cellRowWrites_.size(); ++row) {
    if (takeRow(cellRowWrites_[row], copied.cells[row], copied.cellsOnce)) {
      rows.cells.set(row);
      for (std::size_t i = row * kTextColumns; i < (row + 1) * kTextColumns; ++i) {
        out.cells[i] = unpack(cells_[i].load(std::memory_order_relaxed));
      }
    }
  }
  copied.cellsOnce = true;
  if (out.mode != DisplayMode::graphics) {
    return rows;
  }
  for (std::size_t y = 0; y < planeRowWrites_.size(); ++y) {
    if (takeRow(planeRowWrites_[y], copied.plane[y], copied.planeOnce)) {
      rows.plane.set(y);
      for (std::size_t i = y * kPlaneWidth; i < (y + 1) * kPlaneWidth; ++i) {
        out.pixels[i] = pixels_[i].load(std::memory_order_relaxed);
      }
    }
  }
  copied.planeOnce = true;
  return rows;
}

void DisplayMemory::snapshot(DisplaySnapshot& out, bool withPlane) const {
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
