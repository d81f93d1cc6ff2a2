// Sharp-bilinear scaling: whole factors stay exact, no column or row of the
// screen is lost at any window size, and every stroke has the same width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "machine/display/ScaleImage.h"
#include "tests/support/PatternedImage.h"

namespace attractor::machine {
namespace {

// For every source pixel: its strongest showing in one target pixel (0 to
// 1), and its ink, the sum of its showings: the width of a one-pixel
// stroke in target pixels.
struct Shown {
  std::vector<double> peak;
  std::vector<double> ink;
};

Shown shown(const std::vector<AxisTap>& taps, int source) {
  Shown s{std::vector<double>(static_cast<std::size_t>(source)), std::vector<double>(static_cast<std::size_t>(source))};
  auto add = [&](int c, double part) {
    const auto i = static_cast<std::size_t>(c);
    s.peak[i] = std::max(s.peak[i], part);
    s.ink[i] += part;
  };
  for (const AxisTap& tap : taps) {
    add(tap.first, (256.0 - tap.weight) / 256);
    if (tap.weight != 0) {
      add(tap.second, tap.weight / 256.0);
    }
  }
  return s;
}

using attractor::testing::patterned;

TEST(SharpBilinear, NoPixelIsLostAndEveryStrokeKeepsItsWidthAtEverySize) {
  // The text screen (720x400) and the graphics plane (640x480), across and
  // down, into every size from 640 to 2000.
  for (const int source : {720, 400, 640, 480}) {
    for (int target = 640; target <= 2000; ++target) {
      const auto taps = sharpBilinearAxis(source, target);
      const double scale = static_cast<double>(target) / source;
      const Shown seen = shown(taps, source);
      for (int c = 0; c < source; ++c) {
        const auto i = static_cast<std::size_t>(c);
        ASSERT_GE(seen.peak[i], 0.4) << source << " to " << target << ": pixel " << c << " is lost";
        // Every stroke the same width, to a fifth of a pixel when enlarged
        // (nearest pixels alone would make them alternate between the two
        // whole widths around the scale) and to half a pixel where the
        // picture shrinks; the edge pixels also take what falls beyond.
        if (c > 0 && c + 1 < source) {
          ASSERT_NEAR(seen.ink[i], scale, target >= source ? 0.2 : 0.5)
              << source << " to " << target << ": pixel " << c;
        }
      }
    }
  }
}

TEST(SharpBilinear, WholeFactorsAreNearestPixels) {
  for (const int factor : {1, 2, 3}) {
    const auto taps = sharpBilinearAxis(4, 4 * factor);
    for (int i = 0; i < 4 * factor; ++i) {
      EXPECT_EQ(taps[static_cast<std::size_t>(i)].first, i / factor) << factor;
      EXPECT_EQ(taps[static_cast<std::size_t>(i)].weight, 0U) << factor;
    }
  }
  EXPECT_EQ(sharpBilinearFactor(720, 2000), 2);
  EXPECT_EQ(sharpBilinearFactor(720, 640), 1);
}

TEST(SharpBilinear, ScalesIntoTheBoxBlendsOnlyAtEdgesAndBlackensTheRest) {
  // Two columns, white and black, in one row, widened 3 to 1 x 2.5 times...
  const Image image{2, 1, {0xFFFFFF, 0x000000}};
  std::vector<std::uint32_t> buffer(7 * 3, 0x123456);
  SharpScaler scaler;
  scaler.scale(image, PixelTarget{buffer.data(), 7, 7, 3}, 1, 1, 5, 1);
  // ...by 2 with nearest pixels (4 wide), then 1.25 linearly: white, white,
  // a blend at the edge, black, black.
  const std::vector<std::uint32_t> middle(buffer.begin() + 7, buffer.begin() + 14);
  EXPECT_EQ(middle[0], 0U);  // the bar
  EXPECT_EQ(middle[1], 0xFFFFFFU);
  EXPECT_EQ(middle[2], 0xFFFFFFU);
  EXPECT_NE(middle[3], 0xFFFFFFU);
  EXPECT_NE(middle[3], 0U);
  EXPECT_EQ(middle[3] & 0xFF, (middle[3] >> 8) & 0xFF);  // a grey: the channels alike
  EXPECT_EQ(middle[4], 0U);
  EXPECT_EQ(middle[5], 0U);
  EXPECT_EQ(middle[6], 0U);  // the bar
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(buffer[static_cast<std::size_t>(i)], 0U);       // the bar above
    EXPECT_EQ(buffer[static_cast<std::size_t>(14 + i)], 0U);  // and below
  }
}

TEST(SharpBilinear, RowsBlendDownAsColumnsDoAcross) {
  const Image image{1, 3, {0xFF0000, 0x00FF00, 0x0000FF}};
  std::vector<std::uint32_t> buffer(4);
  SharpScaler scaler;
  scaler.scale(image, PixelTarget{buffer.data(), 1, 1, 4}, 0, 0, 1, 4);
  EXPECT_EQ(buffer[0], 0xFF0000U);
  EXPECT_EQ(buffer[3], 0x0000FFU);
  // The middle rows mix red with green, and green with blue.
  EXPECT_NE(buffer[1] & 0xFF0000, 0U);
  EXPECT_NE(buffer[1] & 0x00FF00, 0U);
  EXPECT_NE(buffer[2] & 0x00FF00, 0U);
  EXPECT_NE(buffer[2] & 0x0000FF, 0U);
}

TEST(SharpBilinear, APartScaledAloneIsWhatTheWholeScaleGivesThere) {
  Image image{72, 40, std::vector<std::uint32_t>(72 * 40)};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = static_cast<std::uint32_t>(i * 2654435761U) & 0xFFFFFFU;
  }
  constexpr int kWidth = 130;
  constexpr int kHeight = 90;
  std::vector<std::uint32_t> whole(kWidth * kHeight);
  std::vector<std::uint32_t> parts(kWidth * kHeight, 0xABCDEF);
  SharpScaler scaler;
  scaler.scale(image, PixelTarget{whole.data(), kWidth, kWidth, kHeight}, 5, 3, 120, 80);
  SharpScaler partly;
  partly.scale(image, PixelTarget{parts.data(), kWidth, kWidth, kHeight}, 5, 3, 120, 80);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] ^= 0x00FF00;  // every pixel changes
  }
  scaler.scale(image, PixelTarget{whole.data(), kWidth, kWidth, kHeight}, 5, 3, 120, 80);
  // The changed picture shown piece by piece, in bands and odd pieces.
  for (const PixelRect piece : {PixelRect{0, 0, 72, 16}, PixelRect{0, 16, 9, 24}, PixelRect{9, 16, 63, 24}}) {
    const PixelRect shown = partly.scalePart(image, PixelTarget{parts.data(), kWidth, kWidth, kHeight}, piece);
    EXPECT_GT(shown.w, 0);
    EXPECT_GT(shown.h, 0);
  }
  EXPECT_EQ(parts, whole);
}

// A change of mode: the frame after the part's scale has another size, here
// the graphics plane's shape followed by the text screen's, which has fewer
// rows than the last taps. Whatever part is asked for, the new frame is shown
// whole, as a fresh scale of it would show it.
TEST(SharpBilinear, AFrameOfAnotherSizeIsScaledWhole) {
  const Image plane = patterned(64, 48, 1);
  const Image text = patterned(72, 40, 2);
  constexpr int kWidth = 150;
  constexpr int kHeight = 100;
  for (const auto& [before, after] : {std::pair{&plane, &text}, std::pair{&text, &plane}}) {
    std::vector<std::uint32_t> fresh(kWidth * kHeight);
    SharpScaler reference;
    reference.scale(*after, PixelTarget{fresh.data(), kWidth, kWidth, kHeight}, 7, 4, 128, 96);
    std::vector<std::uint32_t> shown(kWidth * kHeight, 0xABCDEF);
    SharpScaler scaler;
    scaler.scale(*before, PixelTarget{shown.data(), kWidth, kWidth, kHeight}, 7, 4, 128, 96);
    const PixelRect wrote = scaler.scalePart(*after, PixelTarget{shown.data(), kWidth, kWidth, kHeight},
                                             PixelRect{after->width - 3, after->height - 3, 3, 3});
    EXPECT_EQ(wrote.x, 7);
    EXPECT_EQ(wrote.y, 4);
    EXPECT_EQ(wrote.w, 128);
    EXPECT_EQ(wrote.h, 96);
    EXPECT_EQ(shown, fresh) << after->width << "x" << after->height << " after " << before->width << "x"
                            << before->height;
  }
}

// Sizes where the taps blend (shrinking, slightly and much enlarged, with
// and without a whole first factor), for the property tests below.
struct ScaledSize {
  int sourceWidth;
  int sourceHeight;
  int width;
  int height;
};
constexpr ScaledSize kBlendingSizes[] = {{9, 7, 20, 17}, {12, 10, 11, 9}, {10, 8, 13, 10}, {7, 5, 30, 11}};

TEST(SharpBilinear, OneChangedPixelScaledAloneEqualsAWholeRescale) {
  for (const ScaledSize size : kBlendingSizes) {
    const int pitch = size.width + 2;
    const int rows = size.height + 2;
    for (int y = 0; y < size.sourceHeight; ++y) {
      for (int x = 0; x < size.sourceWidth; ++x) {
        Image image = patterned(size.sourceWidth, size.sourceHeight, 7);
        std::vector<std::uint32_t> parts(static_cast<std::size_t>(pitch * rows));
        SharpScaler partly;
        partly.scale(image, PixelTarget{parts.data(), pitch, pitch, rows}, 1, 1, size.width, size.height);
        image.pixels[static_cast<std::size_t>(y * size.sourceWidth + x)] ^= 0xFFFFFFU;
        static_cast<void>(
            partly.scalePart(image, PixelTarget{parts.data(), pitch, pitch, rows}, PixelRect{x, y, 1, 1}));
        std::vector<std::uint32_t> whole(static_cast<std::size_t>(pitch * rows));
        SharpScaler fresh;
        fresh.scale(image, PixelTarget{whole.data(), pitch, pitch, rows}, 1, 1, size.width, size.height);
        ASSERT_EQ(parts, whole) << size.sourceWidth << "x" << size.sourceHeight << " to " << size.width << "x"
                                << size.height << ", pixel " << x << "," << y << " changed";
      }
    }
  }
}

TEST(SharpBilinear, AUniformPictureStaysUniform) {
  for (const ScaledSize size : kBlendingSizes) {
    for (const std::uint32_t colour : {0xFFFFFFU, 0xFF00FFU, 0x00FF00U, 0x123456U, 0x010101U}) {
      const Image image{
          size.sourceWidth, size.sourceHeight,
          std::vector<std::uint32_t>(static_cast<std::size_t>(size.sourceWidth * size.sourceHeight), colour)};
      std::vector<std::uint32_t> scaled(static_cast<std::size_t>(size.width * size.height));
      SharpScaler scaler;
      scaler.scale(image, PixelTarget{scaled.data(), size.width, size.width, size.height}, 0, 0, size.width,
                   size.height);
      for (std::size_t i = 0; i < scaled.size(); ++i) {
        ASSERT_EQ(scaled[i], colour) << std::hex << colour << std::dec << " " << size.sourceWidth << " to "
                                     << size.width << ", pixel " << i;
      }
    }
  }
}

// Each tap as the weights it gives the source pixels, in 256ths.
std::vector<int> tapWeights(const AxisTap& tap, int source) {
  std::vector<int> weights(static_cast<std::size_t>(source));
  weights[static_cast<std::size_t>(tap.first)] += 256 - static_cast<int>(tap.weight);
  weights[static_cast<std::size_t>(tap.second)] += static_cast<int>(tap.weight);
  return weights;
}

TEST(SharpBilinear, TheTapsAreMirrorSymmetric) {
  // The last target pixel shows the last source pixels as the first shows
  // the first ones, and so on inwards: the picture is not shifted either
  // way (to one 256th of rounding).
  for (const int source : {4, 7, 40, 400, 480, 640, 720}) {
    for (const int target : {source - 1, source + 1, source * 3 / 2, source * 2 + 3, source * 5 / 2}) {
      if (target < 1) {
        continue;
      }
      const auto taps = sharpBilinearAxis(source, target);
      for (int i = 0; i < target; ++i) {
        auto weights = tapWeights(taps[static_cast<std::size_t>(i)], source);
        std::reverse(weights.begin(), weights.end());
        const auto mirrored = tapWeights(taps[static_cast<std::size_t>(target - 1 - i)], source);
        for (std::size_t c = 0; c < weights.size(); ++c) {
          ASSERT_NEAR(weights[c], mirrored[c], 1) << source << " to " << target << ": target pixel " << i << " against "
                                                  << target - 1 - i << ", source pixel " << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace attractor::machine
