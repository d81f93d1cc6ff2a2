/*
 * Turns a display snapshot into an image of packed RGB pixels. renderFrame picks the path by mode:
 * text cells are drawn through the font with blink and cursor applied, while the graphics plane is
 * mapped through the palette and ignores blinking. The blink phase comes from blinkPhaseAt, a pure
 * function of time, so nothing is remembered between frames.
 */
#include "machine/FrameRenderer.h"

#include "machine/Cp437Font.h"
#include "machine/Palette.h"

namespace attractor::machine {

namespace {

constexpr double kVgaTextFrameHz = 70.086;  // 28.322 MHz / (900 x 449)
constexpr int kCursorFirstLine = 13;        // the VGA's default underline cursor
constexpr int kCursorLastLine = 14;

// Red goes to bits 16-23, green to 8-15, blue to 0-7: {170, 85, 0} becomes 0xAA5500.
std::uint32_t packRgb(Rgb c) {
  return (static_cast<std::uint32_t>(c.red) << 16) | (static_cast<std::uint32_t>(c.green) << 8) | c.blue;
}

void renderText(const DisplaySnapshot& display, BlinkPhase blink, Image& out) {
  const Cp437Font& font = cp437Font();
  out.width = kTextPixelWidth;
  out.height = kTextPixelHeight;
  out.pixels.resize(static_cast<std::size_t>(out.width * out.height));
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      const TextCell cell = display.cells[static_cast<std::size_t>(row * kTextColumns + col)];
      // Attribute 0x87 gives background 0, foreground 7 and the blink bit; the mask with 7 keeps
      // that bit out of the background number.
      const std::uint32_t bg = packRgb(kStandardPalette[(cell.attribute >> 4) & 7]);
      const bool blinkedOff = (cell.attribute & 0x80) != 0 && !blink.textOn;
      const std::uint32_t fg = blinkedOff ? bg : packRgb(kStandardPalette[cell.attribute & 15]);
      const Glyph& glyph = font[cell.code];
      // Line-drawing codes repeat their eighth column into the ninth so that
      // frames join up across cells.
      const bool extendNinth = cell.code >= 0xC0 && cell.code <= 0xDF;
      const bool cursorHere =
          display.cursorVisible && blink.cursorOn && display.cursorRow == row + 1 && display.cursorColumn == col + 1;
      for (int line = 0; line < kCellHeight; ++line) {
        std::uint32_t* dst =
            &out.pixels[static_cast<std::size_t>((row * kCellHeight + line) * out.width + col * kCellWidth)];
        const unsigned bits = glyph[static_cast<std::size_t>(line)];
        const bool cursorLine = cursorHere && line >= kCursorFirstLine && line <= kCursorLastLine;
        for (int x = 0; x < 8; ++x) {
          // Bit 7 is the leftmost pixel of a glyph line, hence the shift by 7 - x.
          dst[x] = (cursorLine || ((bits >> (7 - x)) & 1U)) ? fg : bg;
        }
        dst[8] = (cursorLine || (extendNinth && (bits & 1U))) ? fg : bg;
      }
    }
  }
}

void renderGraphics(const DisplaySnapshot& display, Image& out) {
  out.width = kPlaneWidth;
  out.height = kPlaneHeight;
  out.pixels.resize(static_cast<std::size_t>(kPlanePixels));
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Resolved once per frame, so a pixel costs one lookup; the masks with 15 keep both indices
    // inside their 16-entry tables.
    colours[i] = packRgb(kStandardPalette[display.paletteIndex[i] & 15]);
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(kPlanePixels); ++i) {
    out.pixels[i] = colours[display.pixels[i] & 15];
  }
}

}  // namespace

BlinkPhase blinkPhaseAt(std::int64_t nanos) {
  // The first flag flips every 8 frames and the second every 16. At 0.2 s the frame is 14: 14 / 8
  // = 1 is odd, so off, while 14 / 16 = 0 is even, so on.
  const auto frame = static_cast<std::int64_t>(static_cast<double>(nanos) * 1e-9 * kVgaTextFrameHz);
  return {((frame / 8) % 2) == 0, ((frame / 16) % 2) == 0};
}

void renderFrame(const DisplaySnapshot& display, BlinkPhase blink, Image& out) {
  if (display.mode == DisplayMode::graphics) {
    renderGraphics(display, out);
  } else {
    renderText(display, blink, out);
  }
}

}  // namespace attractor::machine
