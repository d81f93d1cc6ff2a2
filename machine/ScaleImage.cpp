/*
 * Blackens a pixel buffer and draws an image into a rectangle of it, working out the source column
 * of each output column once and the source row of each output row as it goes.
 */
#include "machine/ScaleImage.h"

#include <algorithm>
#include <vector>

namespace attractor::machine {

void scaleNearest(const Image& image, PixelTarget target, int x, int y, int w, int h) {
  for (int row = 0; row < target.height; ++row) {
    std::fill_n(target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitchPixels, target.width, 0U);
  }
  if (w <= 0 || h <= 0 || image.width == 0 || image.height == 0) {
    return;
  }
  std::vector<int> sourceColumn(static_cast<std::size_t>(w));
  for (int i = 0; i < w; ++i) {
    // The centre of output column i, in whole numbers: a width of 2 drawn 3 wide gives 2/6, 6/6
    // and 10/6, so columns 0, 1 and 1. The result stays below image.width.
    sourceColumn[static_cast<std::size_t>(i)] =
        static_cast<int>((static_cast<std::int64_t>(2 * i + 1) * image.width) / (2 * static_cast<std::int64_t>(w)));
  }
  int previousSourceRow = -1;
  std::uint32_t* previousRow = nullptr;
  for (int j = 0; j < h; ++j) {
    std::uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(y + j) * target.pitchPixels + x;
    const int sourceRow =
        static_cast<int>((static_cast<std::int64_t>(2 * j + 1) * image.height) / (2 * static_cast<std::int64_t>(h)));
    // Source rows never go backwards, so comparing with the last one finds every repeat.
    if (sourceRow == previousSourceRow) {
      std::copy_n(previousRow, w, out);  // a repeated row: copy the one just made
      continue;
    }
    const std::uint32_t* in = image.pixels.data() + static_cast<std::ptrdiff_t>(sourceRow) * image.width;
    for (int i = 0; i < w; ++i) {
      out[i] = in[sourceColumn[static_cast<std::size_t>(i)]];
    }
    previousSourceRow = sourceRow;
    previousRow = out;
  }
}

}  // namespace attractor::machine
