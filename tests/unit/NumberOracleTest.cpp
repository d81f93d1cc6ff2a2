// The converter against exact rational arithmetic: random decimal lines of up
// to 18 significant digits whose power of ten is exact (at most 10^27) must
// give the extended value nearest to the typed number, ties to even.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "services/reals/NumberConversion.h"
#include "tests/support/ExactDecimal.h"

namespace attractor::services {
namespace {

using testing::nearestExtended;

TEST(NumberOracle, RandomDecimalsAreCorrectlyRounded) {
  std::mt19937_64 random(20261222);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  int mismatches = 0;
  constexpr int kCases = 50000;
  for (int i = 0; i < kCases; ++i) {
    const int length = pick(1, 18);
    std::string digits(1, static_cast<char>('1' + pick(0, 8)));
    for (int d = 1; d < length; ++d) {
      digits += static_cast<char>('0' + pick(0, 9));
    }
    // Written in one of several ways: the point anywhere, leading zeros,
    // an exponent letter or none.
    const int point = pick(0, length);
    const bool withExponent = pick(0, 4) != 0;
    // The exponent of the last digit; without a letter, the point sets it.
    const int exponent = withExponent ? pick(-27, 27) : point - length;
    std::string line = pick(0, 1) == 0 ? "" : "-";
    if (pick(0, 3) == 0) {
      line += "000";
    }
    line += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    if (withExponent) {
      const int written = exponent + (length - point);
      const char* letters = "EeDd";
      line += letters[pick(0, 3)] + std::to_string(written);
    }
    const Real expected = (line[0] == '-' ? -1 : 1) * nearestExtended(digits, exponent);
    const Real got = numberFromLine(line);
    if (bitsOf(got) != bitsOf(expected) && ++mismatches <= 5) {
      ADD_FAILURE() << line << " gave " << static_cast<double>(got) << ", nearest is " << static_cast<double>(expected);
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << kCases;
}

TEST(NumberOracle, EveryLargePowerOfTenIsRoundedOnceToTheNearest) {
  // 1eP multiplies 1 by the power itself: exact, so the line's value is the
  // power as the converter rounds it.
  int mismatches = 0;
  for (int p = 0; p <= 4931; ++p) {
    const Real got = numberFromLine("1e" + std::to_string(p));
    const Real expected = nearestExtended("1", p);
    if (bitsOf(got) != bitsOf(expected) && ++mismatches <= 5) {
      ADD_FAILURE() << "10^" << p;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace attractor::services
