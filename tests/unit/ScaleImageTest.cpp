// Nearest-neighbour scaling into a letterboxed rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "machine/ScaleImage.h"

namespace attractor::machine {
namespace {

TEST(ScaleImage, EachTargetPixelTakesTheSourcePixelUnderItsCentreAndTheRestIsBlack) {
  const Image image{2, 2, {1, 2, 3, 4}};
  std::vector<std::uint32_t> buffer(6 * 5, 0xFFFFFFFF);
  scaleNearest(image, PixelTarget{buffer.data(), 6, 6, 5}, 1, 1, 4, 3);
  const std::vector<std::uint32_t> expected = {
      0, 0, 0, 0, 0, 0,  //
      0, 1, 1, 2, 2, 0,  // centre of target row 0 of 3: source row 1/3
      0, 3, 3, 4, 4, 0,  // row 1: exactly 1, the second source row
      0, 3, 3, 4, 4, 0,  // row 2: 5/3
      0, 0, 0, 0, 0, 0,  //
  };
  EXPECT_EQ(buffer, expected);
}

TEST(ScaleImage, ShrinkingAndAPitchWiderThanTheTarget) {
  const Image image{4, 1, {1, 2, 3, 4}};
  std::vector<std::uint32_t> buffer(8, 0xFFFFFFFF);  // pitch 8, width 3
  scaleNearest(image, PixelTarget{buffer.data(), 8, 3, 1}, 0, 0, 2, 1);
  EXPECT_EQ(buffer[0], 2U);  // centres at 1 and 3 of 4
  EXPECT_EQ(buffer[1], 4U);
  EXPECT_EQ(buffer[2], 0U);
  EXPECT_EQ(buffer[3], 0xFFFFFFFFU);  // beyond the width: untouched
}

}  // namespace
}  // namespace attractor::machine
