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

// A 6-bit EGA colour value (bits 0-2 blue, green, red at 2/3; bits 3-5 the
// same at 1/3) as the nearest of the sixteen standard colours; 0 is black.
constexpr std::uint8_t standardColourForEga(std::uint8_t value) {
  auto channel = [value](int primaryBit, int secondaryBit) {
    return 170 * ((value >> primaryBit) & 1) + 85 * ((value >> secondaryBit) & 1);
  };
  const int red = channel(2, 5);
  const int green = channel(1, 4);
  const int blue = channel(0, 3);
  std::uint8_t best = 0;
  int bestDistance = 1 << 30;
  for (std::size_t index = 0; index < kStandardPalette.size(); ++index) {
    const auto i = static_cast<std::uint8_t>(index);
    const int dr = red - kStandardPalette[i].red;
    const int dg = green - kStandardPalette[i].green;
    const int db = blue - kStandardPalette[i].blue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace attractor::machine
