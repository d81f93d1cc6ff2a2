// The trace's decimals: as the C library writes an x87 long double with
// "%.<n>Lg", compared with it over the whole range where it is at hand, and
// a table written out for every processor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "programs/sim/DecimalPowers.h"
#include "programs/sim/DecimalText.h"
#include "tests/support/ExactDecimal.h"
#include "tests/support/SoftVectors.h"

namespace attractor::sim {
namespace {

using namespace attractor::testing::literals;
using services::bitsOf;
using services::Real;
using services::realFromBits;
using services::SoftExtended;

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

TEST(DecimalText, ThePowersOfTenAreRoundedToNearest) {
  for (std::size_t i = 0; i < std::size(kCoarsePowers); ++i) {
    const DecimalPower& p = kCoarsePowers[i];
    const int power = kCoarseStep * (static_cast<int>(i) + kCoarseLowest);
    EXPECT_NE(p.limbs[1] >> 63, 0U) << power;
    EXPECT_NE(testing::nearnessToPowerOfTen(p.limbs, p.exponent, power), testing::Nearness::further) << power;
  }
  for (std::size_t j = 0; j < std::size(kFinePowers); ++j) {
    const DecimalPower& p = kFinePowers[j];
    EXPECT_NE(p.limbs[1] >> 63, 0U) << j;
    EXPECT_EQ(testing::nearnessToPowerOfTen(p.limbs, p.exponent, static_cast<int>(j)), testing::Nearness::exact) << j;
  }
}

// The digits and the first one's power of ten of a text %g writes.
testing::DecimalDigits digitsOfText(const std::string& text) {
  const std::size_t start = text.find_first_not_of('-');
  const std::size_t e = text.find('e');
  const std::string mantissa = text.substr(start, e == std::string::npos ? std::string::npos : e - start);
  const std::size_t point = mantissa.find('.');
  const std::size_t wholeLength = point == std::string::npos ? mantissa.size() : point;
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') {
      digits += c;
    }
  }
  const std::size_t lead = digits.find_first_not_of('0');
  int first = static_cast<int>(wholeLength) - 1 - static_cast<int>(lead);
  digits.erase(0, lead);
  digits.erase(digits.find_last_not_of('0') + 1);
  if (e != std::string::npos) {
    first += std::stoi(text.substr(e + 1));
  }
  return {digits, first};
}

// The text against the exact decimal, and read back where the value is a
// normal number; on x86, against the C library too.
void expectExact(services::RealBits bits, int digits) {
  const std::string text = significantDigits(bits, digits);
  const testing::DecimalDigits exact = testing::roundedDecimal(bits.signAndExponent, bits.significand, digits);
  ASSERT_EQ(digitsOfText(text), exact) << text << " for " << std::hex << bits.signAndExponent << ":" << bits.significand
                                       << std::dec << " at " << digits;
  const int biased = bits.signAndExponent & 0x7FFF;
  if (digits >= 21 && biased != 0 && (bits.significand >> 63) != 0) {
    ASSERT_EQ(services::bitsOf(testing::realFromDecimal(text)), bits) << text;
  }
#if defined(__x86_64__)
  // Not for the encodings the arithmetic never makes (pseudo-denormals,
  // unnormals), which the C library reads otherwise than the x87.
  if ((biased == 0) != ((bits.significand >> 63) == 0)) {
    return;
  }
  long double value = 0;
  std::memcpy(&value, &bits.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.signAndExponent, 2);  // NOLINT
  char expected[128];
  std::snprintf(expected, sizeof expected, "%.*Lg", digits, value);
  ASSERT_EQ(text, expected);
#endif
}

bool isNonzeroFinite(SoftExtended x) {
  return x.isFinite() && !(x.significand() == 0);
}

// Every extended operand and result of the first 100,000 draws of each of
// the software type's vectors (GMP takes some 10 us a value near the ends
// of the range), at the trace's 21 digits.
class DecimalTextVectors : public ::testing::TestWithParam<testing::SoftOp> {};

TEST_P(DecimalTextVectors, EveryValueAsGmpRoundsIt) {
  using testing::SoftOp;
  const SoftOp op = GetParam();
  testing::SoftOperandSource source(testing::seedOf(op));
  const bool extendedResult =
      op != SoftOp::toDouble && op != SoftOp::toFloat && op != SoftOp::nearestInteger && op != SoftOp::less;
  const bool extendedOperands = op < SoftOp::fromDouble || op == SoftOp::less;
  const bool pair = op <= SoftOp::divide || op == SoftOp::less;
  for (int i = 0; i < 100'000; ++i) {
    const testing::SoftOperands operands = source.next(op);
    std::vector<SoftExtended> values;
    if (extendedOperands) {
      values.push_back(operands.a);
    }
    if (pair) {
      values.push_back(operands.b);
    }
    if (extendedResult) {
      const testing::SoftOutcome outcome = testing::inSoftware(op, operands);
      values.push_back(SoftExtended::fromBits(outcome.high, outcome.low));
    }
    for (const SoftExtended x : values) {
      if (isNonzeroFinite(x)) {
        ASSERT_NO_FATAL_FAILURE(expectExact({x.signAndExponent(), x.significand()}, 21));
      }
    }
  }
}

std::string operationName(const ::testing::TestParamInfo<testing::SoftOp>& operation) {
  return std::string(testing::nameOf(operation.param));
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, DecimalTextVectors, ::testing::ValuesIn(testing::kSoftOps), operationName);

TEST(DecimalText, BothEndsOfTheRangeAtEveryPrecision) {
  std::mt19937_64 random(47);
  const std::uint16_t exponents[] = {0x0000, 0x0001, 0x0002, 0x0040, 0x7FFE, 0x7FFD, 0x7FC0, 0x3FFF};
  for (const std::uint16_t exponent : exponents) {
    for (int i = 0; i < 100; ++i) {
      std::uint64_t significand = random();
      if (i < 64) {
        significand = ~std::uint64_t{0} >> i;  // runs of ones, as near a carry as it gets
      }
      significand = exponent == 0 ? significand >> 1 : significand | (std::uint64_t{1} << 63);
      if (significand == 0) {
        continue;
      }
      for (int digits = 1; digits <= kMaxShortDigits + 1; ++digits) {
        ASSERT_NO_FATAL_FAILURE(expectExact({exponent, significand}, digits));
      }
    }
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
