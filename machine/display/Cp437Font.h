#pragma once
// The 8x16 glyphs of the PC character set, generated at build time from
// GNU Unifont. Row r of a glyph is one byte, bit 7 the leftmost pixel.
#include <array>
#include <cstdint>

namespace attractor::machine {

using Glyph = std::array<std::uint8_t, 16>;
using Cp437Font = std::array<Glyph, 256>;

const Cp437Font& cp437Font();

}  // namespace attractor::machine
