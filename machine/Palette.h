/*
 * Supplies the fixed RGB value behind a 4-bit colour number; indexing is unchecked, so a caller
 * must keep the number in 0..15.
 */
#pragma once
// The sixteen standard PC colours, numbers 0..15.
#include <array>
#include <cstdint>

namespace attractor::machine {

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

// Bits 0, 1 and 2 add 170 of blue, green and red, and bit 3 adds 85 to all three; entry 6 is the
// exception, with its green halved.
inline constexpr std::array<Rgb, 16> kStandardPalette = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

}  // namespace attractor::machine
