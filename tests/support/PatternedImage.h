#pragma once
// A picture of unlike pixels, for the tests that scale one and must see
// every source pixel's trace in what they get.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/display/FrameRenderer.h"

namespace attractor::testing {

inline machine::Image patterned(int width, int height, std::uint32_t salt) {
  machine::Image image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = static_cast<std::uint32_t>((i + salt) * 2654435761U) & 0xFFFFFFU;
  }
  return image;
}

}  // namespace attractor::testing
