/*
 * Renders a display snapshot into RGB pixels, either whole or only where it differs from the one
 * rendered before. Text goes cell by cell through glyphs and attributes; graphics goes pixel by
 * pixel through the 16 palette entries. For a partial update the caller passes both snapshots,
 * both blink phases and the image of the earlier one, which is patched in place. The changes come
 * back twice: as coarse rectangles of cells or tiles, and as finer runs of pixels in each row. The
 * blink phase is worked out from a time alone, so no state is kept between calls.
 */
#include "machine/display/FrameRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "machine/display/Cp437Font.h"
#include "machine/display/Palette.h"

namespace attractor::machine {

namespace {

constexpr double kVgaTextFrameHz = 70.086;  // 28.322 MHz / (900 x 449)
constexpr int kCursorFirstLine = 13;        // the VGA's default underline cursor
constexpr int kCursorLastLine = 14;

std::uint32_t packRgb(Rgb c) {
  return (static_cast<std::uint32_t>(c.red) << 16) | (static_cast<std::uint32_t>(c.green) << 8) | c.blue;
}

// Row and col count from 0 while the snapshot's cursor counts from 1.
bool cursorAt(const DisplaySnapshot& display, BlinkPhase blink, int row, int col) {
  return display.cursorVisible && blink.cursorOn && display.cursorRow == row + 1 && display.cursorColumn == col + 1;
}

void renderCell(const DisplaySnapshot& display, BlinkPhase blink, int row, int col, Image& out) {
  const Cp437Font& font = cp437Font();
  const TextCell cell = display.cells[static_cast<std::size_t>(row * kTextColumns + col)];
  // Text takes its colours straight from the standard palette: attribute 0x1E gives background 1
  // and foreground 14. The palette entries are not used here, so changing them calls for a redraw
  // only in graphics mode.
  const std::uint32_t bg = packRgb(kStandardPalette[(cell.attribute >> 4) & 7]);
  const bool blinkedOff = (cell.attribute & 0x80) != 0 && !blink.textOn;
  const std::uint32_t fg = blinkedOff ? bg : packRgb(kStandardPalette[cell.attribute & 15]);
  const Glyph& glyph = font[cell.code];
  // Line-drawing codes repeat their eighth column into the ninth so that
  // frames join up across cells.
  const bool extendNinth = cell.code >= 0xC0 && cell.code <= 0xDF;
  const bool cursorHere = cursorAt(display, blink, row, col);
  for (int line = 0; line < kCellHeight; ++line) {
    std::uint32_t* dst =
        &out.pixels[static_cast<std::size_t>((row * kCellHeight + line) * out.width + col * kCellWidth)];
    const unsigned bits = glyph[static_cast<std::size_t>(line)];
    const bool cursorLine = cursorHere && line >= kCursorFirstLine && line <= kCursorLastLine;
    for (int x = 0; x < 8; ++x) {
      dst[x] = (cursorLine || ((bits >> (7 - x)) & 1U)) ? fg : bg;
    }
    dst[8] = (cursorLine || (extendNinth && (bits & 1U))) ? fg : bg;
  }
}

void sizeFor(const DisplaySnapshot& display, Image& out) {
  out.width = display.mode == DisplayMode::graphics ? kPlaneWidth : kTextPixelWidth;
  out.height = display.mode == DisplayMode::graphics ? kPlaneHeight : kTextPixelHeight;
  // Resizing may leave old pixels in place, so a full render has to write every one.
  out.pixels.resize(static_cast<std::size_t>(out.width * out.height));
}

void renderText(const DisplaySnapshot& display, BlinkPhase blink, Image& out) {
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      renderCell(display, blink, row, col, out);
    }
  }
}

std::array<std::uint32_t, 16> planeColours(const DisplaySnapshot& display) {
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // This mask and the one on the pixel keep both indexes below 16, whatever the bytes hold.
    colours[i] = packRgb(kStandardPalette[display.paletteIndex[i] & 15]);
  }
  return colours;
}

void renderGraphics(const DisplaySnapshot& display, Image& out) {
  const auto colours = planeColours(display);
  for (std::size_t i = 0; i < static_cast<std::size_t>(kPlanePixels); ++i) {
    out.pixels[i] = colours[display.pixels[i] & 15];
  }
}

// The cell looks different: another code or colour, the cursor come or
// gone, or its blinking text turned on or off.
bool cellChanged(const DisplaySnapshot& before, BlinkPhase beforeBlink, const DisplaySnapshot& now, BlinkPhase blink,
                 int row, int col) {
  const auto i = static_cast<std::size_t>(row * kTextColumns + col);
  const TextCell a = before.cells[i];
  const TextCell b = now.cells[i];
  if (a != b || cursorAt(before, beforeBlink, row, col) != cursorAt(now, blink, row, col)) {
    return true;
  }
  // The cells are equal here, so a new text phase shows only where bit 7 asks for blinking.
  return (b.attribute & 0x80) != 0 && beforeBlink.textOn != blink.textOn;
}

std::uint64_t loadWord(const std::uint8_t* at) {
  std::uint64_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Of a word loaded from memory and not zero, the first and the last of its
// bytes in memory order that are not zero.
int firstByteSet(std::uint64_t word) {
  // On a little-endian machine the byte at the lowest address is the low end of the word. With
  // bytes 2 and 4 set, 0x000000FF00FF0000 has 16 trailing zeros, giving 2 for the first, and 24
  // leading zeros, giving 7 - 3 = 4 for the last.
  return (std::endian::native == std::endian::little ? std::countr_zero(word) : std::countl_zero(word)) / 8;
}
int lastByteSet(std::uint64_t word) {
  return 7 - (std::endian::native == std::endian::little ? std::countl_zero(word) : std::countr_zero(word)) / 8;
}

// Adds the run [from, to) of changed tiles in one band as a rectangle.
void addRun(std::vector<PixelRect>& changed, int from, int to, int top, int tileWidth, int tileHeight) {
  if (from < to) {
    changed.push_back(PixelRect{from * tileWidth, top, (to - from) * tileWidth, tileHeight});
  }
}

}  // namespace

void wholeRuns(const Image& frame, std::vector<PixelRun>& runs) {
  runs.clear();
  for (int y = 0; y < frame.height; ++y) {
    runs.push_back(PixelRun{y, 0, frame.width});
  }
}

BlinkPhase blinkPhaseAt(std::int64_t nanos) {
  // At 200 ms this is frame 14: 14 / 8 is 1, so the cursor is off, and 14 / 16 is 0, so blinking
  // text is on.
  const auto frame = static_cast<std::int64_t>(static_cast<double>(nanos) * 1e-9 * kVgaTextFrameHz);
  return {((frame / 8) % 2) == 0, ((frame / 16) % 2) == 0};
}

std::int64_t nextBlinkChangeNanos(std::int64_t nanos) {
  const auto frame = static_cast<std::int64_t>(static_cast<double>(nanos) * 1e-9 * kVgaTextFrameHz);
  // From frame 14 the next toggle is frame 16, at about 228.3 ms. The time is rounded up, since
  // rounding down would land just before the toggle, in the old phase.
  const std::int64_t toggle = (frame / 8 + 1) * 8;
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(toggle) / kVgaTextFrameHz * 1e9));
}

void renderFrame(const DisplaySnapshot& display, BlinkPhase blink, Image& out) {
  sizeFor(display, out);
  if (display.mode == DisplayMode::graphics) {
    renderGraphics(display, out);
  } else {
    renderText(display, blink, out);
  }
}

std::vector<PixelRect> renderChanges(const DisplaySnapshot& before, BlinkPhase beforeBlink, const DisplaySnapshot& now,
                                     BlinkPhase blink, Image& out) {
  DisplayRows all;
  all.cells.set();
  all.plane.set();
  std::vector<PixelRun> runs;
  return renderChanges(before, beforeBlink, now, blink, out, all, runs);
}

// `out` must already hold `before` as rendered with `beforeBlink`: only what differs is written,
// so anything else in it stays as it was.
std::vector<PixelRect> renderChanges(const DisplaySnapshot& before, BlinkPhase beforeBlink, const DisplaySnapshot& now,
                                     BlinkPhase blink, Image& out, const DisplayRows& rows,
                                     std::vector<PixelRun>& runs) {
  std::vector<PixelRect> changed;
  const bool graphics = now.mode == DisplayMode::graphics;
  if (before.mode != now.mode || (graphics && before.paletteIndex != now.paletteIndex)) {
    renderFrame(now, blink, out);
    wholeRuns(out, runs);
    changed.push_back(PixelRect{0, 0, out.width, out.height});
    return changed;
  }
  runs.clear();
  if (!graphics) {
    // A new blink phase can change any cell that blinks; the cursor, the
    // rows it left and came to.
    const bool everyRow = beforeBlink.textOn != blink.textOn;
    for (int row = 0; row < kTextRows; ++row) {
      if (!everyRow && !rows.cells[static_cast<std::size_t>(row)] && row != before.cursorRow - 1 &&
          row != now.cursorRow - 1) {
        continue;
      }
      int runStart = -1;
      // Marks where this row's rectangles begin, so that the loop below turns only them into runs.
      const std::size_t rowRuns = changed.size();
      for (int col = 0; col < kTextColumns; ++col) {
        if (cellChanged(before, beforeBlink, now, blink, row, col)) {
          renderCell(now, blink, row, col, out);
          runStart = runStart < 0 ? col : runStart;
        } else if (runStart >= 0) {
          addRun(changed, runStart, col, row * kCellHeight, kCellWidth, kCellHeight);
          runStart = -1;
        }
      }
      // Closes a run that reaches the last column; with none open, from equals to and no rectangle
      // is added.
      addRun(changed, runStart < 0 ? kTextColumns : runStart, kTextColumns, row * kCellHeight, kCellWidth, kCellHeight);
      for (int y = row * kCellHeight; y < (row + 1) * kCellHeight; ++y) {
        for (std::size_t i = rowRuns; i < changed.size(); ++i) {
          runs.push_back(PixelRun{y, changed[i].x, changed[i].x + changed[i].w});
        }
      }
    }
    return changed;
  }
  // Line by line, blocks of 64 pixels, then words of eight: most of a
  // written line is as it was. The masks of blocks and words that differ
  // are made without a branch, and a word that differs is rendered whole
  // (its other pixels come out as they were). A tile changed where any of
  // its lines did.
  const auto colours = planeColours(now);
  constexpr int kTile = 16;
  constexpr int kWord = 8;
  constexpr int kBlock = kWord * kWord;
  constexpr int kJoinedGap = 8;  // unchanged pixels that cost less than a run of their own
  static_assert(kPlaneWidth / kTile <= 64, "a band's tiles fit in one mask");
  static_assert(kPlaneWidth % kBlock == 0 && kPlaneWidth / kBlock <= 32, "a line is whole blocks, in one mask");
  for (int top = 0; top < kPlaneHeight; top += kTile) {
    std::uint64_t tiles = 0;
    for (int y = top; y < top + kTile; ++y) {
      if (!rows.plane[static_cast<std::size_t>(y)]) {
        continue;
      }
      const auto line = static_cast<std::size_t>(y) * kPlaneWidth;
      const std::uint8_t* was = before.pixels.data() + line;
      const std::uint8_t* is = now.pixels.data() + line;
      std::uint32_t blocks = 0;
      for (int block = 0; block < kPlaneWidth / kBlock; ++block) {
        std::uint64_t differ = 0;
        for (int x = block * kBlock; x < (block + 1) * kBlock; x += kWord) {
          // XOR leaves a non-zero byte wherever a pixel differs, and OR gathers the block's eight
          // words into one test.
          differ |= loadWord(was + x) ^ loadWord(is + x);
        }
        blocks |= static_cast<std::uint32_t>(differ != 0) << block;
      }
      // Runs are joined only within a line; without this mark the first run of a line could merge
      // into the last one of an earlier line.
      const std::size_t lineRuns = runs.size();
      // Clearing the lowest set bit visits the blocks from left to right: mask 0b1010 gives block
      // 1, then block 3. The joining of runs relies on that order.
      for (; blocks != 0; blocks &= blocks - 1) {
        const int block = std::countr_zero(blocks) * kBlock;
        std::uint32_t words = 0;
        for (int k = 0; k < kWord; ++k) {
          const int x = block + k * kWord;
          words |= static_cast<std::uint32_t>(loadWord(was + x) != loadWord(is + x)) << k;
        }
        for (; words != 0; words &= words - 1) {
          const int x = block + std::countr_zero(words) * kWord;
          const std::uint64_t differ = loadWord(was + x) ^ loadWord(is + x);
          for (int i = x; i < x + kWord; ++i) {
            out.pixels[line + static_cast<std::size_t>(i)] = colours[is[i] & 15];
          }
          tiles |= std::uint64_t{1} << (x / kTile);
          const int first = x + firstByteSet(differ);
          const int last = x + lastByteSet(differ);
          // With a run ending before column 11, a change at 17 leaves a gap of 6 and extends it,
          // while one at 19 leaves 8 and starts a new run.
          if (runs.size() > lineRuns && first - runs.back().to < kJoinedGap) {
            runs.back().to = last + 1;
          } else {
            runs.push_back(PixelRun{y, first, last + 1});
          }
        }
      }
    }
    // The runs of changed tiles, left to right.
    int runStart = -1;
    // Goes one step past the last tile, where `differs` is false, so that a run touching the right
    // edge is closed too.
    for (int tile = 0; tile <= kPlaneWidth / kTile; ++tile) {
      const bool differs = tile < kPlaneWidth / kTile && ((tiles >> tile) & 1U) != 0;
      if (differs) {
        runStart = runStart < 0 ? tile : runStart;
      } else if (runStart >= 0) {
        addRun(changed, runStart, tile, top, kTile, kTile);
        runStart = -1;
      }
    }
  }
  return changed;
}

}  // namespace attractor::machine
