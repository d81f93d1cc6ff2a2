#pragma once
// Sharp-bilinear scaling of a frame into a rectangle of a pixel buffer, for
// windows drawn without a graphics processor: each axis is first enlarged by
// the largest whole factor that fits, with nearest pixels, and then
// filtered linearly to the final size. Every stroke keeps its width and no
// column or row is lost at any size, where nearest pixels alone would make
// strokes alternate between widths and drop whole columns.
#include <cstdint>
#include <vector>

#include "machine/display/FrameRenderer.h"

namespace attractor::machine {

struct PixelTarget {
  std::uint32_t* pixels;
  int pitchPixels;  // pixels from one row to the next
  int width;
  int height;
};

// One target pixel along an axis: it blends source pixel `first` with
// source pixel `second`, which weighs `weight` of 256.
struct AxisTap {
  int first;
  int second;
  std::uint32_t weight;
};

// The taps of one axis from `source` pixels to `target` pixels.
std::vector<AxisTap> sharpBilinearAxis(int source, int target);

// The whole factor of the first, nearest-pixel stage.
int sharpBilinearFactor(int source, int target);

class SharpScaler {
 public:
  // Scales the image into the rectangle (x, y, w, h) inside the target and
  // makes the rest of the target black.
  void scale(const Image& image, PixelTarget target, int x, int y, int w, int h);
  // Scales only what the source rectangle shows, into the same box as the
  // last scale (which it needs); returns the target rectangle it wrote. An
  // image of another size than the last one is scaled whole into that box.
  PixelRect scalePart(const Image& image, PixelTarget target, PixelRect source);

 private:
  // The image's source row scaled across, from a two-row cache.
  const std::uint32_t* scaledRow(const Image& image, int row);

  void prepare(const Image& image, int w, int h);

  int boxX_ = 0;
  int boxY_ = 0;
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<AxisTap> columns_;
  std::vector<AxisTap> rows_;
  std::vector<std::uint32_t> cache_[2];
  int cachedRow_[2] = {-1, -1};
  int lastSlot_ = 1;
};

}  // namespace attractor::machine
