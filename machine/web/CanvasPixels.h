#pragma once
// The page's canvas takes pixels as RGBA bytes and changed areas as
// rectangles: the frame's pixels put that way (SharpScaler scales such a
// frame as it does the frame itself, each byte alike, but for the fourth,
// which it leaves 0), and the rectangles of one hand-over joined where
// that costs less than putting each, so that the page puts fewer.
#include <bit>
#include <cstdint>
#include <vector>

#include "machine/display/FrameRenderer.h"

namespace attractor::machine {

// As a 32-bit word on a little-endian machine (WebAssembly is one), a
// canvas pixel is 0xAABBGGRR: red and blue where the frame has blue and
// red, so that the scaler's blend, which mixes the two outer bytes of the
// three alike, serves both.
static_assert(std::endian::native == std::endian::little, "canvas pixels as words of a little-endian machine");

// A canvas pixel's opaque alpha, its fourth byte.
inline constexpr std::uint32_t kCanvasOpaque = 0xFF000000U;

// The pixels (0xRRGGBB) of rectangle `r` of a picture `width` wide, from
// `pixels` into the same place of `rgba` (which may be `pixels`), as
// opaque RGBA bytes in memory.
void toCanvasPixels(const std::uint32_t* pixels, int width, const PixelRect& r, std::uint32_t* rgba);

// Each put into the canvas costs the browser about as much as copying this
// many pixels more: two rectangles are put as the one around them where
// that holds no more pixels of neither.
inline constexpr int kJoinSlackPixels = 4096;

// Adds `r` to `rects`, or joins it with the first one there that the
// rectangle around both takes in with at most kJoinSlackPixels of neither
// (the pixels between are as current as the rest). An empty `r` adds
// nothing.
void addJoined(std::vector<PixelRect>& rects, const PixelRect& r);

}  // namespace attractor::machine
