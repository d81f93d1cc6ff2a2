/*
 * Fills the display's cells and plane and copies them out for readers. Bulk fills store the values
 * first and then bump each row's write count, which lets a refresh skip rows whose count the
 * reader has already taken. Mode, cursor and palette have no count, so both ways of copying read
 * them on every call. A snapshot ignores the counts and copies all the cells, with the plane on
 * request.
 */
#include "machine/display/DisplayMemory.h"

#include <bit>
#include <cstring>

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
  // Repeats the colour in all eight bytes: 4 becomes 0x0404040404040404, eight pixels of colour 4.
  const std::uint64_t word = std::uint64_t{colour} * 0x0101010101010101U;
  for (auto& w : plane_) {
    w.store(word, std::memory_order_relaxed);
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

void DisplayMemory::copyPlaneWords(std::size_t first, std::size_t count, std::uint8_t* out) const {
  for (std::size_t i = first; i < first + count; ++i) {
    const std::uint64_t word = plane_[i].load(std::memory_order_relaxed);
    if constexpr (std::endian::native == std::endian::little) {
      // Pixel i is byte i from the low end: the word's bytes in memory order.
      std::memcpy(out, &word, sizeof word);
      out += sizeof word;
    } else {
      for (std::size_t lane = 0; lane < kPixelsPerWord; ++lane) {
        *out++ = static_cast<std::uint8_t>(word >> (lane * 8));
      }
    }
  }
}

namespace {

// Whether a row's count says it was written since the reader copied it;
// takes the new count as copied. The acquire pairs with the writer's
// release: the copy that follows sees every write counted so far.
bool takeRow(const std::atomic<std::uint32_t>& writes, std::uint32_t& copied, bool once) {
  const std::uint32_t now = writes.load(std::memory_order_acquire);
  // Until the reader's first copy its stored counts mean nothing, so `once` being false takes the
  // row whatever the numbers say.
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
    // The count is taken before the cells are read: a write landing during the copy bumps it
    // again, so the next call copies the row once more. Taken afterwards, it could hide that
    // write.
    if (takeRow(cellRowWrites_[row], copied.cells[row], copied.cellsOnce)) {
      rows.cells.set(row);
      for (std::size_t i = row * kTextColumns; i < (row + 1) * kTextColumns; ++i) {
        out.cells[i] = unpack(cells_[i].load(std::memory_order_relaxed));
      }
    }
  }
  copied.cellsOnce = true;
  // In text mode the plane's counts are left untaken, so lines drawn meanwhile are copied by the
  // first refresh in graphics mode.
  if (out.mode != DisplayMode::graphics) {
    return rows;
  }
  for (std::size_t y = 0; y < planeRowWrites_.size(); ++y) {
    if (takeRow(planeRowWrites_[y], copied.plane[y], copied.planeOnce)) {
      rows.plane.set(y);
      copyPlaneWords(y * kWordsPerLine, kWordsPerLine, out.pixels.data() + y * kPlaneWidth);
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
    copyPlaneWords(0, plane_.size(), out.pixels.data());
  }
}

}  // namespace attractor::machine
