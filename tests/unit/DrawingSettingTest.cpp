/*
 * Checks that drawingSetting accepts surface and renderer only in lower case, takes an empty value
 * as detect without a refusal, and answers the other values tried with detect and a message naming
 * the variable and the value.
 */
#include <gtest/gtest.h>

#include "programs/DrawingSetting.h"

namespace attractor {
namespace {

TEST(DrawingSetting, TakesTheTwoWaysAndNamesAnyOtherValue) {
  struct Case {
    const char* value;
    machine::Drawing drawing;
    const char* refusal;
  };
  for (const Case& c : {
           Case{"", machine::Drawing::detect, ""},
           Case{"surface", machine::Drawing::surface, ""},
           Case{"renderer", machine::Drawing::renderer, ""},
           Case{"Surface", machine::Drawing::detect,
                "ATTRACTOR_DRAWING can only be surface or renderer, not 'Surface'; the way of drawing is chosen as "
                "usual"},
           Case{"gl\x1b]0;x\x07", machine::Drawing::detect,
                "ATTRACTOR_DRAWING can only be surface or renderer, not 'gl\\x1b]0;x\\x07'; the way of drawing is "
                "chosen as usual"},
       }) {
    const DrawingSetting setting = drawingSetting("ATTRACTOR_DRAWING", c.value);
    EXPECT_EQ(setting.drawing, c.drawing) << c.value;
    // Control bytes must come back spelled out: the single byte 0x1B appears as the four
    // characters \x1b.
    EXPECT_EQ(setting.refusal, c.refusal) << c.value;
  }
}

}  // namespace
}  // namespace attractor
