#include "machine/web/CanvasPixels.h"

#include <algorithm>
#include <cstddef>

namespace attractor::machine {

void toCanvasPixels(const std::uint32_t* pixels, int width, const PixelRect& r, std::uint32_t* rgba) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = r.x; x < r.x + r.w; ++x) {
      const std::size_t i = row + static_cast<std::size_t>(x);
      const std::uint32_t p = pixels[i];
      rgba[i] = kCanvasOpaque | ((p & 0xFFU) << 16) | (p & 0xFF00U) | ((p >> 16) & 0xFFU);
    }
  }
}

void addJoined(std::vector<PixelRect>& rects, const PixelRect& r) {
  if (r.w <= 0 || r.h <= 0) {
    return;
  }
  if (!rects.empty()) {
    PixelRect& last = rects.back();
    if (last.y == r.y && last.h == r.h && r.x <= last.x + last.w && last.x <= r.x + r.w) {
      const int right = std::max(last.x + last.w, r.x + r.w);
      last.x = std::min(last.x, r.x);
      last.w = right - last.x;
      return;
    }
  }
  rects.push_back(r);
}

}  // namespace attractor::machine
