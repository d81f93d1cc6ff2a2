/*
 * Writes a display snapshot to a stream in three forms: glyphs, colour bytes and graphics pixels,
 * with cells read row by row from one flat array.
 */
#include "machine/virtual/ScreenDumps.h"

#include "machine/display/Cp437.h"

namespace attractor::machine {

void writeTextDump(const DisplaySnapshot& display, std::ostream& out) {
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      out << cp437AsUtf8(display.cells[static_cast<std::size_t>(row * kTextColumns + col)].code);
    }
    out << '\n';
  }
}

void writeAttributeDump(const DisplaySnapshot& display, std::ostream& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      const std::uint8_t a = display.cells[static_cast<std::size_t>(row * kTextColumns + col)].attribute;
      // High nibble first: 0x1e comes out as 1e.
      out << kHex[a >> 4] << kHex[a & 15];
    }
    out << '\n';
  }
}

void writePlanePgm(const DisplaySnapshot& display, std::ostream& out) {
  // With a maximum of 15 each PGM sample is one byte, so colour numbers go out unscaled.
  out << "P5 " << kPlaneWidth << ' ' << kPlaneHeight << " 15\n";
  out.write(reinterpret_cast<const char*>(display.pixels.data()), static_cast<std::streamsize>(display.pixels.size()));
}

}  // namespace attractor::machine
