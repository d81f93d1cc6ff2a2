#pragma once
// The display adapter's memory: what the services write and a machine shows.
// The logic thread writes it while a presenting thread reads it, so every
// cell and pixel is held in atomics; relaxed order is enough, since a frame
// only needs each cell to be whole, not the frame to be one instant. The
// plane keeps eight pixels to a word, so that clearing it is 38,400 stores
// rather than 307,200. There is one writer (the logic's thread): a pixel is
// set by reading its word and storing it back, with no locked instruction,
// and so is a row's write count.
//
// Each row of cells and each line of the plane also counts its writes, so
// that a reader shown a frame 60 times a second copies only what was
// written since it last looked (`refresh`) instead of the whole 300 KB.
#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>

namespace attractor::machine {

enum class DisplayMode : std::uint8_t { text = 0, graphics = 12 };

struct TextCell {
  std::uint8_t code;
  std::uint8_t attribute;  // bits 0-3 foreground, 4-6 background, 7 blink
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

// The colour byte of a PC's text screen at start-up: light grey on black.
inline constexpr std::uint8_t kLightGreyOnBlack = 0x07;

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextCells = kTextColumns * kTextRows;
inline constexpr int kPlaneWidth = 640;
inline constexpr int kPlaneHeight = 480;
inline constexpr int kPlanePixels = kPlaneWidth * kPlaneHeight;

// A copy of the whole display at one moment, for rendering and dumps.
struct DisplaySnapshot {
  DisplayMode mode = DisplayMode::text;
  std::array<TextCell, kTextCells> cells{};
  int cursorRow = 1;     // 1-based
  int cursorColumn = 1;  // 1-based
  bool cursorVisible = true;
  std::array<std::uint8_t, 16> paletteIndex{};  // entry -> standard colour
  std::array<std::uint8_t, kPlanePixels> pixels{};
  bool operator==(const DisplaySnapshot&) const = default;
};

// Rows of a display: rows of text cells, lines of the plane (0-based).
struct DisplayRows {
  std::bitset<kTextRows> cells;
  std::bitset<kPlaneHeight> plane;
  [[nodiscard]] bool none() const { return cells.none() && plane.none(); }
};

// What one reader has copied: each row's write count when it last copied
// it. The plane's lines are copied only while the graphics mode is shown.
struct CopiedRows {
  std::array<std::uint32_t, kTextRows> cells{};
  std::array<std::uint32_t, kPlaneHeight> plane{};
  bool cellsOnce = false;
  bool planeOnce = false;
};

class DisplayMemory {
 public:
  DisplayMemory();

  // Text cells, index = (row - 1) * 80 + (column - 1).
  void setCell(int index, TextCell cell) {
    cells_[static_cast<std::size_t>(index)].store(pack(cell), std::memory_order_relaxed);
    countWrite(cellRowWrites_[static_cast<std::size_t>(index / kTextColumns)]);
  }
  [[nodiscard]] TextCell cell(int index) const {
    return unpack(cells_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed));
  }
  void fillCells(TextCell cell);

  void setPixel(int x, int y, std::uint8_t colour) {
    const auto index = static_cast<std::size_t>(y * kPlaneWidth + x);
    std::atomic<std::uint64_t>& word = plane_[index / kPixelsPerWord];
    const unsigned shift = laneShift(index);
    const std::uint64_t before = word.load(std::memory_order_relaxed);
    word.store((before & ~(std::uint64_t{0xFF} << shift)) | (std::uint64_t{colour} << shift),
               std::memory_order_relaxed);
    countWrite(planeRowWrites_[static_cast<std::size_t>(y)]);
  }
  [[nodiscard]] std::uint8_t pixel(int x, int y) const {
    const auto index = static_cast<std::size_t>(y * kPlaneWidth + x);
    return static_cast<std::uint8_t>(plane_[index / kPixelsPerWord].load(std::memory_order_relaxed) >>
                                     laneShift(index));
  }
  void fillPixels(std::uint8_t colour);

  void setMode(DisplayMode mode) { mode_.store(mode, std::memory_order_release); }
  [[nodiscard]] DisplayMode mode() const { return mode_.load(std::memory_order_acquire); }

  // The hardware cursor: where the blinking underline is, and whether it shows.
  void setCursor(int row, int column) {
    cursor_.store(static_cast<std::uint16_t>(row * 256 + column), std::memory_order_relaxed);
  }
  void setCursorVisible(bool visible) { cursorVisible_.store(visible, std::memory_order_relaxed); }
  [[nodiscard]] bool cursorVisible() const { return cursorVisible_.load(std::memory_order_relaxed); }
  [[nodiscard]] int cursorRow() const { return cursor_.load(std::memory_order_relaxed) / 256; }
  [[nodiscard]] int cursorColumn() const { return cursor_.load(std::memory_order_relaxed) % 256; }

  // Palette entry -> standard colour number (entry 0 is the background).
  void setPaletteEntry(int entry, std::uint8_t colour) {
    palette_[static_cast<std::size_t>(entry)].store(colour, std::memory_order_relaxed);
  }
  void resetPalette();

  // withPlane false leaves out.pixels as it was: a text frame does not need them.
  void snapshot(DisplaySnapshot& out, bool withPlane) const;

  // Brings `out` up to display memory for one reader, which keeps `copied`
  // and `out` between calls: the mode, cursor and palette always, the rows
  // written since `copied` last saw them (the plane's only in the graphics
  // mode), and says which rows it copied. A write that lands while it copies
  // is in `out` now or is copied by the next call.
  DisplayRows refresh(DisplaySnapshot& out, CopiedRows& copied) const;

 private:
  // After the row's values: a reader that sees the new count sees them
  // (release here, acquire in `refresh`); one that read the count before
  // it was bumped sees another count next time.
  static void countWrite(std::atomic<std::uint32_t>& writes) {
    writes.store(writes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  static constexpr std::size_t kPixelsPerWord = 8;
  static constexpr std::size_t kWordsPerLine = kPlaneWidth / kPixelsPerWord;
  static_assert(kPlaneWidth % kPixelsPerWord == 0, "a line of the plane is whole words");
  // Pixel i is byte i % 8 of its word, counted from the low end.
  static constexpr unsigned laneShift(std::size_t index) { return static_cast<unsigned>(index % kPixelsPerWord) * 8; }
  // The plane's words [first, first + count) into pixels from `out` on.
  void copyPlaneWords(std::size_t first, std::size_t count, std::uint8_t* out) const;

  static std::uint16_t pack(TextCell c) { return static_cast<std::uint16_t>(c.code | (c.attribute << 8)); }
  static TextCell unpack(std::uint16_t v) {
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
  }

  std::array<std::atomic<std::uint16_t>, kTextCells> cells_;
  std::array<std::atomic<std::uint64_t>, kPlanePixels / kPixelsPerWord> plane_;
  std::array<std::atomic<std::uint8_t>, 16> palette_;
  std::atomic<DisplayMode> mode_{DisplayMode::text};
  std::atomic<std::uint16_t> cursor_{256 + 1};
  std::atomic<bool> cursorVisible_{true};
  std::array<std::atomic<std::uint32_t>, kTextRows> cellRowWrites_{};
  std::array<std::atomic<std::uint32_t>, kPlaneHeight> planeRowWrites_{};
};

}  // namespace attractor::machine
