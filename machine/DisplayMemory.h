#pragma once
// The display adapter's memory: what the services write and a machine shows.
// The logic thread writes it while a presenting thread reads it, so every
// cell and pixel is an atomic; relaxed order is enough, since a frame only
// needs each cell to be whole, not the frame to be one instant.
#include <array>
#include <atomic>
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

class DisplayMemory {
 public:
  DisplayMemory();

  // Text cells, index = (row - 1) * 80 + (column - 1).
  void setCell(int index, TextCell cell) {
    cells_[static_cast<std::size_t>(index)].store(pack(cell), std::memory_order_relaxed);
  }
  [[nodiscard]] TextCell cell(int index) const {
    return unpack(cells_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed));
  }
  void fillCells(TextCell cell);

  void setPixel(int x, int y, std::uint8_t colour) {
    pixels_[static_cast<std::size_t>(y * kPlaneWidth + x)].store(colour, std::memory_order_relaxed);
  }
  [[nodiscard]] std::uint8_t pixel(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y * kPlaneWidth + x)].load(std::memory_order_relaxed);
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

 private:
  static std::uint16_t pack(TextCell c) { return static_cast<std::uint16_t>(c.code | (c.attribute << 8)); }
  static TextCell unpack(std::uint16_t v) {
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
  }

  std::array<std::atomic<std::uint16_t>, kTextCells> cells_;
  std::array<std::atomic<std::uint8_t>, kPlanePixels> pixels_;
  std::array<std::atomic<std::uint8_t>, 16> palette_;
  std::atomic<DisplayMode> mode_{DisplayMode::text};
  std::atomic<std::uint16_t> cursor_{256 + 1};
  std::atomic<bool> cursorVisible_{true};
};

}  // namespace attractor::machine
