#pragma once
// The PC character set: which Unicode character each of the 256 codes shows.
#include <array>
#include <cstdint>
#include <string>

namespace attractor::machine {

// Unicode code point of the glyph shown for each code. Control codes are
// glyphs (1 is a smiling face, 13 a note); code 0 shows a blank.
const std::array<char32_t, 256>& cp437CodePoints();

// The code that shows a Unicode character (any of the 255 glyphs, the
// control codes' included), 0 for a character the set lacks.
std::uint8_t cp437CodeFor(char32_t character);

// The glyph of a code as UTF-8, as a text dump shows it: 0 as a blank and
// 255 as a no-break space.
std::string cp437AsUtf8(std::uint8_t code);

}  // namespace attractor::machine
