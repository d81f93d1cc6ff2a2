// The fixed ring under both rules for a full push.
#include <gtest/gtest.h>

#include <vector>

#include "machine/BoundedRing.h"

namespace attractor::machine {
namespace {

// Empties the ring into a vector, oldest item first. The loop ends when pop has nothing to give,
// not on an item's value, so a stored 0 would not stop it.
template <typename Ring>
std::vector<int> drain(Ring& ring) {
  std::vector<int> items;
  while (const auto item = ring.pop()) {
    items.push_back(*item);
  }
  return items;
}

TEST(BoundedRing, AFullRingLosesTheNewestOrTheOldestAsItsRuleSays) {
  BoundedRing<int, 3, WhenFull::dropNewest> keys;
  BoundedRing<int, 3, WhenFull::dropOldest> settings;
  for (int i = 1; i <= 5; ++i) {
    // Under both rules push returns false once the ring is full: 4 and 5 give false in settings
    // too, although it takes them in and loses 1 and 2.
    EXPECT_EQ(keys.push(i), i <= 3) << i;
    EXPECT_EQ(settings.push(i), i <= 3) << i;
  }
  EXPECT_EQ(keys.size(), 3U);
  EXPECT_EQ(*settings.front(), 3);
  EXPECT_EQ(drain(keys), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(drain(settings), (std::vector<int>{3, 4, 5}));
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(settings.front(), nullptr);
}

TEST(BoundedRing, KeepsItsOrderAcrossTheWrap) {
  BoundedRing<int, 4, WhenFull::dropNewest> ring;
  std::vector<int> out;
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(ring.push(i));
    // From the third push on, each push is paired with a pop, so at most three of the four places
    // are taken and no push may fail. The loop pops 0 to 17, leaving 18 and 19 for drain.
    if (i >= 2) {
      out.push_back(*ring.pop());  // two stay in, going round the ring
    }
  }
  const auto rest = drain(ring);
  out.insert(out.end(), rest.begin(), rest.end());
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) {
    expected[static_cast<std::size_t>(i)] = i;
  }
  EXPECT_EQ(out, expected);
  ring.push(7);
  ring.clear();
  EXPECT_TRUE(ring.empty());
}

}  // namespace
}  // namespace attractor::machine
