/*
 * Converts frame pixels for the canvas and merges changed rectangles. The conversion writes each
 * pixel at the index it was read from and touches nothing outside the rectangle; the merging takes
 * the first rectangle that fits, not the best.
 */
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
      // 0x112233 becomes 0xFF332211, which lies in memory as 11 22 33 FF.
      rgba[i] = kCanvasOpaque | ((p & 0xFFU) << 16) | (p & 0xFF00U) | ((p >> 16) & 0xFFU);
    }
  }
}

namespace {

std::int64_t area(const PixelRect& r) {
  return std::int64_t{r.w} * r.h;
}

}  // namespace

void addJoined(std::vector<PixelRect>& rects, const PixelRect& r) {
  if (r.w <= 0 || r.h <= 0) {
    return;
  }
  for (PixelRect& there : rects) {
    const int left = std::min(there.x, r.x);
    const int top = std::min(there.y, r.y);
    const PixelRect around{left, top, std::max(there.x + there.w, r.x + r.w) - left,
                           std::max(there.y + there.h, r.y + r.h) - top};
    const int overlapWidth = std::min(there.x + there.w, r.x + r.w) - std::max(there.x, r.x);
    const int overlapHeight = std::min(there.y + there.h, r.y + r.h) - std::max(there.y, r.y);
    const std::int64_t overlap = overlapWidth > 0 && overlapHeight > 0 ? std::int64_t{overlapWidth} * overlapHeight : 0;
    // The pixels of neither: 10x10 squares side by side at x 0 and 20 give 300 - 100 - 100 + 0 =
    // 100, so they join.
    if (area(around) - area(there) - area(r) + overlap <= kJoinSlackPixels) {
      there = around;
      return;
    }
  }
  rects.push_back(r);
}

}  // namespace attractor::machine
