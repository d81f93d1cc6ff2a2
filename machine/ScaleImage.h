#pragma once
// Nearest-neighbour scaling of a frame into a rectangle of a larger pixel
// buffer, for windows drawn without a graphics processor.
#include <cstdint>

#include "machine/FrameRenderer.h"

namespace attractor::machine {

struct PixelTarget {
  std::uint32_t* pixels;
  int pitchPixels;  // pixels from one row to the next
  int width;
  int height;
};

// Fills the target black and scales the image into the rectangle (x, y, w, h)
// that lies inside it; each target pixel takes the source pixel under its
// centre, so the picture keeps crisp edges at any size.
void scaleNearest(const Image& image, PixelTarget target, int x, int y, int w, int h);

}  // namespace attractor::machine
