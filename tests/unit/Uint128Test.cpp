// The product from 32-bit halves, which WebAssembly uses for every soft
// multiplication, and the long division in 64-bit halves, which every
// target uses for the soft quotient and the tick clock, against the
// processor's own 128-bit arithmetic.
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

void expectQuotient(Uint128 n, std::uint64_t d) {
  const Wide wide = (Wide{n.high} << 64) | n.low;
  const Division ours = divide(n, d);
  EXPECT_EQ(ours.quotient, static_cast<std::uint64_t>(wide / d)) << std::hex << n.high << ":" << n.low << " / " << d;
  EXPECT_EQ(ours.remainder, static_cast<std::uint64_t>(wide % d)) << std::hex << n.high << ":" << n.low << " / " << d;
}

// Dividends just below the divisor times 2^64 (the largest quotient), at
// it times a power of two, and small; divisors normalised or not, with
// halves that make the first guess of a digit too large by one or two.
TEST(DivideInHalves, EdgesOfTheDividendAndTheDivisor) {
  constexpr std::uint64_t kDivisors[] = {1,
                                         2,
                                         3,
                                         0xFFFF'FFFF,
                                         0x1'0000'0000,
                                         0x1'0000'0001,
                                         1'193'182,
                                         65536ULL * 1'000'000'000,
                                         0x8000'0000'0000'0000,
                                         0x8000'0000'FFFF'FFFF,
                                         0x8000'0001'0000'0000,
                                         0xA000'0000'0000'0000,
                                         0xFFFF'FFFF'0000'0000,
                                         0xFFFF'FFFF'FFFF'FFFF};
  for (const std::uint64_t d : kDivisors) {
    expectQuotient({d - 1, ~std::uint64_t{0}}, d);
    expectQuotient({d - 1, 0}, d);
    expectQuotient({d / 2, d / 3}, d);
    expectQuotient({0, d - 1}, d);
    expectQuotient({0, d}, d);
    expectQuotient({0, 0}, d);
  }
}

TEST(DivideInHalves, DrawsWithDigitsCleared) {
  constexpr std::uint64_t kMasks[] = {~std::uint64_t{0}, 0xFFFF'FFFF'0000'0000, 0x0000'0000'FFFF'FFFF,
                                      0x8000'0000'FFFF'FFFF};
  std::mt19937_64 draw(20270102);
  for (int i = 0; i < 300'000; ++i) {
    std::uint64_t d = draw() & kMasks[i % 4];
    d = d == 0 ? 1 : d;
    if ((i / 4) % 2 == 0) {
      d |= 0x8000'0000'0000'0000;  // a significand
    } else {
      d >>= (i / 8) % 64;
      d = d == 0 ? 7 : d;
    }
    const std::uint64_t high = (draw() & kMasks[(i / 3) % 4]) % d;
    expectQuotient({high, draw() & kMasks[(i / 5) % 4]}, d);
  }
}

}  // namespace
}  // namespace attractor::services
