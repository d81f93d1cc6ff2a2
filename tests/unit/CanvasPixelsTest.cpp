// The page's canvas pixels: the frame's as RGBA bytes, the frame scaled as
// those the same as the window's scaled frame put so, and the rectangles of
// one hand-over joined where the rectangle around them wastes little.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/display/ScaleImage.h"
#include "machine/web/CanvasPixels.h"
#include "tests/support/PatternedImage.h"

namespace attractor::machine {
namespace {

using attractor::testing::patterned;

TEST(CanvasPixels, ARectangleBecomesOpaqueRgbaBytesAndNothingElseChanges) {
  const std::vector<std::uint32_t> pixels = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
  std::vector<std::uint32_t> rgba(pixels.size(), 0x5A5A5A5AU);
  toCanvasPixels(pixels.data(), 3, PixelRect{1, 0, 2, 2}, rgba.data());
  std::vector<std::uint8_t> bytes(rgba.size() * 4);
  std::memcpy(bytes.data(), rgba.data(), bytes.size());
  const std::vector<std::uint8_t> expected = {
      0x5A, 0x5A, 0x5A, 0x5A, 0x44, 0x55, 0x66, 0xFF, 0x77, 0x88, 0x99, 0xFF,
      0x5A, 0x5A, 0x5A, 0x5A, 0xDD, 0xEE, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0xFF,
  };
  EXPECT_EQ(bytes, expected);
}

TEST(CanvasPixels, RectanglesJoinWhereTheRectangleAroundThemWastesLittle) {
  struct Case {
    const char* what;
    std::vector<PixelRect> added;
    std::vector<PixelRect> kept;
  };
  // A row of text cells as scaled into a box: 12 by 27 pixels.
  const Case cases[] = {
      {"touching across on the same rows", {{0, 4, 12, 27}, {12, 4, 12, 27}}, {{0, 4, 24, 27}}},
      {"overlapping at their edges", {{10, 4, 13, 27}, {0, 4, 12, 27}}, {{0, 4, 23, 27}}},
      {"one inside the other", {{0, 0, 20, 3}, {5, 0, 2, 3}}, {{0, 0, 20, 3}}},
      {"an unchanged cell between", {{0, 4, 12, 27}, {24, 4, 12, 27}}, {{0, 4, 36, 27}}},
      {"one below the other", {{100, 0, 12, 27}, {100, 27, 12, 27}}, {{100, 0, 12, 54}}},
      {"far apart on one row", {{0, 4, 12, 27}, {400, 4, 12, 27}}, {{0, 4, 12, 27}, {400, 4, 12, 27}}},
      {"the left and right edges of a box", {{0, 0, 12, 400}, {500, 0, 12, 400}}, {{0, 0, 12, 400}, {500, 0, 12, 400}}},
      {"with an earlier one, not only the last",
       {{0, 0, 12, 27}, {500, 0, 12, 27}, {12, 0, 12, 27}},
       {{0, 0, 24, 27}, {500, 0, 12, 27}}},
      {"just within the slack", {{0, 0, 1, 1}, {64, 62, 1, 1}}, {{0, 0, 65, 63}}},
      {"just past it", {{0, 0, 1, 1}, {64, 63, 1, 1}}, {{0, 0, 1, 1}, {64, 63, 1, 1}}},
      {"an empty one adds nothing", {{0, 0, 4, 2}, {4, 0, 0, 2}, {9, 0, 3, 0}}, {{0, 0, 4, 2}}},
  };
  for (const Case& c : cases) {
    std::vector<PixelRect> rects;
    for (const PixelRect& r : c.added) {
      addJoined(rects, r);
    }
    ASSERT_EQ(rects.size(), c.kept.size()) << c.what;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_TRUE(rects[i].x == c.kept[i].x && rects[i].y == c.kept[i].y && rects[i].w == c.kept[i].w &&
                  rects[i].h == c.kept[i].h)
          << c.what << ": rectangle " << i << " is " << rects[i].x << "," << rects[i].y << " " << rects[i].w << "x"
          << rects[i].h;
    }
  }
}

// The page scales the frame as canvas pixels: whole and then part by part,
// that is the frame scaled as the window scales it, put as canvas pixels.
TEST(CanvasPixels, TheFrameScaledAsCanvasPixelsIsTheScaledFrameAsCanvasPixels) {
  constexpr int kBoxWidth = 45;
  constexpr int kBoxHeight = 26;
  constexpr std::size_t kBoxPixels = std::size_t{kBoxWidth} * kBoxHeight;
  const PixelRect box{0, 0, kBoxWidth, kBoxHeight};
  Image frame = patterned(18, 10, 1);
  const auto asCanvas = [](const Image& image) {
    Image canvas{image.width, image.height, std::vector<std::uint32_t>(image.pixels.size())};
    toCanvasPixels(image.pixels.data(), image.width, PixelRect{0, 0, image.width, image.height}, canvas.pixels.data());
    return canvas;
  };
  const auto windowScaled = [&](const Image& image) {
    std::vector<std::uint32_t> out(kBoxPixels);
    SharpScaler scaler;
    scaler.scale(image, PixelTarget{out.data(), kBoxWidth, kBoxWidth, kBoxHeight}, 0, 0, kBoxWidth, kBoxHeight);
    toCanvasPixels(out.data(), kBoxWidth, box, out.data());
    return out;
  };
  std::vector<std::uint32_t> page(kBoxPixels);
  const PixelTarget target{page.data(), kBoxWidth, kBoxWidth, kBoxHeight};
  SharpScaler scaler(kCanvasOpaque);
  scaler.scale(asCanvas(frame), target, 0, 0, kBoxWidth, kBoxHeight);
  EXPECT_EQ(page, windowScaled(frame)) << "whole";

  // Cells side by side and one below, as a text row's changes come.
  const Image changed = patterned(18, 10, 7);
  const PixelRect changes[] = {{2, 3, 3, 2}, {5, 3, 3, 2}, {2, 5, 3, 2}};
  for (const PixelRect& r : changes) {
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        const auto i = static_cast<std::size_t>(y * frame.width + x);
        frame.pixels[i] = changed.pixels[i];
      }
    }
  }
  const Image canvasFrame = asCanvas(frame);
  for (const PixelRect& r : changes) {
    scaler.scalePart(canvasFrame, target, r);
  }
  EXPECT_EQ(page, windowScaled(frame)) << "part by part";
}

}  // namespace
}  // namespace attractor::machine
