// The product from 32-bit halves, which WebAssembly uses for every soft
// multiplication, against the processor's own 128-bit product.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "services/reals/Uint128.h"

namespace attractor::services {
namespace {

__extension__ typedef unsigned __int128 Wide;

Uint128 widened(std::uint64_t a, std::uint64_t b) {
  const Wide product = Wide{a} * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
}

void expectProduct(std::uint64_t a, std::uint64_t b) {
  const Uint128 expected = widened(a, b);
  const Uint128 ours = multiplyByHalves(a, b);
  EXPECT_EQ(ours.high, expected.high) << std::hex << a << " x " << b;
  EXPECT_EQ(ours.low, expected.low) << std::hex << a << " x " << b;
}

TEST(MultiplyByHalves, EdgesOfBothHalves) {
  constexpr std::uint64_t kEdges[] = {0,
                                      1,
                                      0xFFFF'FFFF,
                                      0x1'0000'0000,
                                      0xFFFF'FFFF'0000'0000,
                                      0x8000'0000'0000'0000,
                                      0x8000'0000'0000'0001,
                                      0xA000'0000'0000'0000,  // 10, as a significand
                                      0x8312'6F00'0000'0000,  // the float 0.001
                                      0xACCC'CCCC'CCCC'CCCD,  // 2.7
                                      0xFFFF'FFFF'FFFF'FFFF};
  for (const std::uint64_t a : kEdges) {
    for (const std::uint64_t b : kEdges) {
      expectProduct(a, b);
    }
  }
}

// Each operand with its low half, its high half or neither cleared, and
// with its top bit set as a significand has it.
TEST(MultiplyByHalves, DrawsWithHalvesCleared) {
  constexpr std::uint64_t kMasks[] = {~std::uint64_t{0}, 0xFFFF'FFFF'0000'0000, 0x0000'0000'FFFF'FFFF};
  std::mt19937_64 draw(20261223);
  for (int i = 0; i < 300'000; ++i) {
    const std::uint64_t a = draw() & kMasks[i % 3];
    const std::uint64_t b = draw() & kMasks[(i / 3) % 3];
    expectProduct(a, b);
    expectProduct(a | 0x8000'0000'0000'0000, b | 0x8000'0000'0000'0000);
  }
}

}  // namespace
}  // namespace attractor::services
