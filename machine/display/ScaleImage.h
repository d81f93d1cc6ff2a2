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
  // `alwaysSet`: bits set in every pixel written, black bars included (a
  // canvas's opaque alpha, where the pixels are its RGBA bytes; the scaling
  // itself gives the fourth byte 0).
  explicit SharpScaler(std::uint32_t alwaysSet = 0) : alwaysSet_(alwaysSet) {}

  // Scales the image into the rectangle (x, y, w, h) inside the target and
  // makes the rest of the target black.
  void scale(const Image& image, PixelTarget target, int x, int y, int w, int h);
  // Scales only what the source rectangle shows, into the same box as the
  // last scale (which it needs); returns the target rectangle it wrote. An
  // image of another size than the last one is scaled whole into that box.
  PixelRect scalePart(const Image& image, PixelTarget target, PixelRect source);

 private:
  // Target columns [from, to) of the image's source row scaled across,
  // from a two-row cache (which a new frame empties).
  const std::uint32_t* scaledRow(const Image& image, int row, int from, int to);
  // One target row: `upper`, or `upper` and `lower` blended down.
  void writeRow(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t weight,
                int count) const;

  void prepare(const Image& image, int w, int h);

  int boxX_ = 0;
  int boxY_ = 0;
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<AxisTap> columns_;
  std::vector<AxisTap> rows_;
  std::uint32_t alwaysSet_ = 0;
  std::vector<std::uint32_t> cache_[2];
  int cachedRow_[2] = {-1, -1};
  int cachedFrom_[2] = {0, 0};
  int cachedTo_[2] = {0, 0};
  int lastSlot_ = 1;
};

}  // namespace attractor::machine
