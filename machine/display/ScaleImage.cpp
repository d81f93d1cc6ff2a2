#include "machine/display/ScaleImage.h"

#include <algorithm>
#include <cmath>

namespace attractor::machine {

namespace {

// a and b (0x00RRGGBB) mixed, b weighing w of 256.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t redBlue = (((a & 0xFF00FFU) * v + (b & 0xFF00FFU) * w) >> 8) & 0xFF00FFU;
  const std::uint32_t green = (((a & 0x00FF00U) * v + (b & 0x00FF00U) * w) >> 8) & 0x00FF00U;
  return redBlue | green;
}

void fillBlack(PixelTarget target, int x, int y, int w, int h, std::uint32_t black) {
  for (int row = y; row < y + h; ++row) {
    std::fill_n(target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitchPixels + x, w, black);
  }
}

// The first and one past the last target pixel that show any of the source
// pixels [from, to): the taps run in order, each at most one source apart.
std::pair<int, int> targetsShowing(const std::vector<AxisTap>& taps, int from, int to) {
  const auto begin = std::partition_point(
      taps.begin(), taps.end(), [&](const AxisTap& t) { return (t.weight == 0 ? t.first : t.second) < from; });
  const auto end = std::partition_point(begin, taps.end(), [&](const AxisTap& t) { return t.first < to; });
  return {static_cast<int>(begin - taps.begin()), static_cast<int>(end - taps.begin())};
}

}  // namespace

int sharpBilinearFactor(int source, int target) {
  return std::max(1, target / source);
}

std::vector<AxisTap> sharpBilinearAxis(int source, int target) {
  std::vector<AxisTap> taps(static_cast<std::size_t>(target));
  const int factor = sharpBilinearFactor(source, target);
  const int enlarged = source * factor;
  const double step = static_cast<double>(enlarged) / target;
  for (int i = 0; i < target; ++i) {
    // The target pixel's centre in the enlarged picture's pixel centres.
    const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, static_cast<double>(enlarged - 1));
    const int left = static_cast<int>(std::floor(at));
    const int right = std::min(left + 1, enlarged - 1);
    AxisTap& tap = taps[static_cast<std::size_t>(i)];
    tap.first = left / factor;
    tap.second = right / factor;
    tap.weight = tap.first == tap.second ? 0 : static_cast<std::uint32_t>(std::lround((at - left) * 256));
    if (tap.weight == 256) {
      tap.first = tap.second;
      tap.weight = 0;
    }
  }
  return taps;
}

void SharpScaler::prepare(const Image& image, int w, int h) {
  if (image.width != sourceWidth_ || image.height != sourceHeight_ || w != width_ || h != height_) {
    sourceWidth_ = image.width;
    sourceHeight_ = image.height;
    width_ = w;
    height_ = h;
    columns_ = sharpBilinearAxis(image.width, w);
    rows_ = sharpBilinearAxis(image.height, h);
  }
}

PixelRect SharpScaler::scalePart(const Image& image, PixelTarget target, PixelRect source) {
  if (image.width != sourceWidth_ || image.height != sourceHeight_) {
    // The taps were made for a frame of another size: read with them, this
    // one would be squeezed or read past its end. It is scaled whole into
    // the same box instead.
    const int x = boxX_;
    const int y = boxY_;
    const int w = width_;
    const int h = height_;
    scale(image, target, x, y, w, h);
    return PixelRect{x, y, w, h};
  }
  const auto [i0, i1] = targetsShowing(columns_, source.x, source.x + source.w);
  const auto [j0, j1] = targetsShowing(rows_, source.y, source.y + source.h);
  cachedRow_[0] = cachedRow_[1] = -1;  // the image changed since
  for (int j = j0; j < j1; ++j) {
    const AxisTap& down = rows_[static_cast<std::size_t>(j)];
    const std::uint32_t* upper = scaledRow(image, down.first, i0, i1);
    const std::uint32_t* lower = down.weight == 0 ? upper : scaledRow(image, down.second, i0, i1);
    writeRow(target.pixels + static_cast<std::ptrdiff_t>(boxY_ + j) * target.pitchPixels + boxX_ + i0, upper, lower,
             down.weight, i1 - i0);
  }
  cachedRow_[0] = cachedRow_[1] = -1;  // spans, not the whole rows scale() looks for
  return PixelRect{boxX_ + i0, boxY_ + j0, i1 - i0, j1 - j0};
}

const std::uint32_t* SharpScaler::scaledRow(const Image& image, int row, int from, int to) {
  for (int slot = 0; slot < 2; ++slot) {
    if (cachedRow_[slot] == row && cachedFrom_[slot] == from && cachedTo_[slot] == to) {
      lastSlot_ = slot;
      return cache_[slot].data();
    }
  }
  // The other slot than the row asked for last, which the caller may hold.
  const int slot = 1 - lastSlot_;
  lastSlot_ = slot;
  std::vector<std::uint32_t>& out = cache_[slot];
  out.resize(static_cast<std::size_t>(std::max(width_, to - from)));
  const std::uint32_t* in = image.pixels.data() + static_cast<std::ptrdiff_t>(row) * image.width;
  for (int i = from; i < to; ++i) {
    const AxisTap& tap = columns_[static_cast<std::size_t>(i)];
    out[static_cast<std::size_t>(i - from)] =
        tap.weight == 0 ? in[tap.first] : blend(in[tap.first], in[tap.second], tap.weight);
  }
  cachedRow_[slot] = row;
  cachedFrom_[slot] = from;
  cachedTo_[slot] = to;
  return out.data();
}

void SharpScaler::writeRow(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                           std::uint32_t weight, int count) const {
  if (weight == 0) {
    if (alwaysSet_ == 0) {
      std::copy_n(upper, count, out);
      return;
    }
    for (int i = 0; i < count; ++i) {
      out[i] = upper[i] | alwaysSet_;
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    out[i] = blend(upper[i], lower[i], weight) | alwaysSet_;
  }
}

void SharpScaler::scale(const Image& image, PixelTarget target, int x, int y, int w, int h) {
  // The bars around the picture.
  fillBlack(target, 0, 0, target.width, y, alwaysSet_);
  fillBlack(target, 0, y + h, target.width, target.height - y - h, alwaysSet_);
  fillBlack(target, 0, y, x, h, alwaysSet_);
  fillBlack(target, x + w, y, target.width - x - w, h, alwaysSet_);
  if (w <= 0 || h <= 0 || image.width == 0 || image.height == 0) {
    return;
  }
  prepare(image, w, h);
  boxX_ = x;
  boxY_ = y;
  cachedRow_[0] = cachedRow_[1] = -1;  // a new frame
  for (int j = 0; j < h; ++j) {
    const AxisTap& tap = rows_[static_cast<std::size_t>(j)];
    const std::uint32_t* upper = scaledRow(image, tap.first, 0, w);
    const std::uint32_t* lower = tap.weight == 0 ? upper : scaledRow(image, tap.second, 0, w);
    writeRow(target.pixels + static_cast<std::ptrdiff_t>(y + j) * target.pitchPixels + x, upper, lower, tap.weight, w);
  }
}

}  // namespace attractor::machine
