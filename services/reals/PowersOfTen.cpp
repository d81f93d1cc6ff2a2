#include "services/reals/PowersOfTen.h"

#include <bit>
#include <vector>

#include "services/reals/Uint128.h"

namespace attractor::services {

namespace {

constexpr int kBias = 16383;
// 5^27, the largest power of five below 2^64.
constexpr std::uint64_t kFiveTo27 = 7450580596923828125ULL;

// A whole number as 64-bit limbs, least significant first.
using Limbs = std::vector<std::uint64_t>;

void multiply(Limbs& n, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (std::uint64_t& limb : n) {
    const Uint128 product = services::multiply(limb, factor) + Uint128{0, carry};
    limb = product.low;
    carry = product.high;
  }
  if (carry != 0) {
    n.push_back(carry);
  }
}

std::uint64_t powerOfFive(int power) {
  std::uint64_t p = 1;
  for (int i = 0; i < power; ++i) {
    p *= 5;
  }
  return p;
}

}  // namespace

ExtendedBits powerOfTenBits(int power) {
  // 10^p = 5^p x 2^p: the rounding is all in 5^p.
  Limbs five{1};
  int left = power;
  for (; left >= 27; left -= 27) {
    multiply(five, kFiveTo27);
  }
  multiply(five, powerOfFive(left));
  const std::uint64_t top = five.back();
  const int topBits = 64 - std::countl_zero(top);
  const int bits = static_cast<int>(five.size() - 1) * 64 + topBits;  // the length of 5^p
  // The leading 64 bits, the next bit, and whether any below it is set.
  auto bitAt = [&](int i) {
    return i < 0 ? 0U : static_cast<unsigned>((five[static_cast<std::size_t>(i / 64)] >> (i % 64)) & 1U);
  };
  std::uint64_t significand = 0;
  for (int i = bits - 1; i >= bits - 64; --i) {
    significand = (significand << 1) | bitAt(i);
  }
  const int roundBit = bits - 65;
  bool sticky = false;
  for (int i = 0; i < roundBit && !sticky; ++i) {
    sticky = bitAt(i) != 0;
  }
  int exponent = bits - 1 + power;
  if (bitAt(roundBit) != 0 && (sticky || (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {
      significand = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return ExtendedBits{static_cast<std::uint16_t>(exponent + kBias), significand};
}

}  // namespace attractor::services
