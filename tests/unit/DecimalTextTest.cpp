// The trace's decimals: as the C library writes an x87 long double with
// "%.<n>Lg", compared with it over the whole range where it is at hand, and
// a table written out for every processor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "programs/sim/DecimalText.h"
#include "tests/support/ExactDecimal.h"

namespace attractor::sim {
namespace {

using namespace attractor::testing::literals;
using services::bitsOf;
using services::Real;
using services::realFromBits;

TEST(DecimalText, ATableOfValuesAndPrecisions) {
  struct Case {
    Real value;
    int digits;
    const char* text;
  };
  const Case cases[] = {
      {Real{}, 21, "0"},
      {-Real{}, 21, "-0"},
      {Real{1}, 21, "1"},
      {2.7_real, 21, "2.70000000000000000004"},
      {-28.5_real, 21, "-28.5"},
      {3.141593, 21, "3.14159299999999985786"},  // the double, exactly
      {Real{2.5}, 1, "2"},                       // a tie: to even
      {Real{3.5}, 1, "4"},
      {Real{0.125}, 2, "0.12"},
      {Real{9.5}, 1, "1e+01"},  // rounding carries into a new digit
      {Real{123456}, 3, "1.23e+05"},
      {Real{100000}, 6, "100000"},
      {Real{0.0001}, 21, "0.000100000000000000004792"},
      {Real{0.00001}, 3, "1e-05"},
      {1e4000_real, 21, "9.99999999999999999997e+3999"},
      {realFromBits(0, 1), 21, "3.64519953188247460253e-4951"},  // the smallest denormal
      {std::numeric_limits<Real>::max(), 21, "1.18973149535723176502e+4932"},
      {std::numeric_limits<Real>::infinity(), 21, "inf"},
      {-std::numeric_limits<Real>::quiet_NaN(), 21, "-nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(significantDigits(bitsOf(c.value), c.digits), c.text) << c.text;
  }
}

#if defined(__x86_64__)
TEST(DecimalText, AsTheCLibraryWritesTheX87Type) {
  std::mt19937_64 random(31);
  char expected[128];
  auto check = [&](std::uint16_t signAndExponent, std::uint64_t significand, int digits) {
    long double value = 0;
    std::memcpy(&value, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &signAndExponent, 2);
    std::snprintf(expected, sizeof expected, "%.*Lg", digits, value);
    ASSERT_EQ(significantDigits({signAndExponent, significand}, digits), expected)
        << std::hex << signAndExponent << ":" << significand << " at " << std::dec << digits;
  };
  // The orbiters' range, at the trace's precision and others.
  for (int i = 0; i < 100'000; ++i) {
    const auto exponent = static_cast<std::uint16_t>(16383 - 60 + static_cast<int>(random() % 70));
    const std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    const std::uint16_t sign = (random() & 1) != 0 ? 0x8000 : 0;
    check(static_cast<std::uint16_t>(sign | exponent), significand,
          i % 4 == 0 ? static_cast<int>(random() % 25) + 1 : 21);
  }
  // Short significands, whose decimals end early and tie more often.
  for (int i = 0; i < 20'000; ++i) {
    const auto exponent = static_cast<std::uint16_t>(16383 - 10 + static_cast<int>(random() % 30));
    const std::uint64_t significand = (random() | (std::uint64_t{1} << 63)) & ~((std::uint64_t{1} << 56) - 1);
    check(exponent, significand, static_cast<int>(random() % 8) + 1);
  }
  // Anywhere in the range, denormals too.
  for (int i = 0; i < 300; ++i) {
    const auto exponent = static_cast<std::uint16_t>(random() % 0x7FFF);
    const std::uint64_t significand = exponent == 0 ? random() >> 1 : random() | (std::uint64_t{1} << 63);
    check(exponent, significand, 21);
  }
}
#endif

}  // namespace
}  // namespace attractor::sim
