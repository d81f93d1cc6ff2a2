// The hot service calls allocate nothing: a counting global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/unit/ServiceFixture.h"

namespace {
std::atomic<long> allocations{0};
}

// These replacements pair malloc with free on purpose; once inlined, GCC
// takes them for a mismatched new and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace attractor::testing {
namespace {

using NoAllocation = ServiceFixture;

TEST_F(NoAllocation, InStatementBoundariesPollsAndTextWrites) {
  s_.trapExitKey(1, [] {});
  s_.armExitKey(1);
  press(31);
  press(72);
  const long before = allocations.load();
  for (int i = 0; i < 10000; ++i) {
    s_.checkExitKey();
  }
  const std::string s = s_.readKey();     // one character
  const std::string up = s_.readKey();    // two characters
  const std::string none = s_.readKey();  // empty queue
  for (int i = 0; i < 100; ++i) {
    s_.locate(7, 21);
    s_.printText("The Remarkable Warbling Chaos Pairs!");
    s_.newLine();
  }
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_EQ(s, "s");
  EXPECT_EQ(up.size(), 2U);
  EXPECT_EQ(none, "");
}

TEST(CountingAllocator, CountsAllocations) {
  const long before = allocations.load();
  auto* p = new int(3);
  EXPECT_EQ(allocations.load() - before, 1);
  delete p;
}

}  // namespace
}  // namespace attractor::testing
