// The number read from a typed line, compared bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "services/reals/NumberConversion.h"
#include "tests/support/ExactDecimal.h"

namespace attractor::services {

using namespace attractor::testing::literals;
namespace {

bool sameBits(Real a, Real b) {
  return services::bitsOf(a) == services::bitsOf(b);
}

struct Case {
  const char* line;
  Real expected;
};

void expectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Real got = numberFromLine(c.line);
    EXPECT_TRUE(sameBits(got, c.expected))
        << "'" << c.line << "' gave " << static_cast<double>(got) << ", not " << static_cast<double>(c.expected);
  }
}

TEST(NumberConversion, DecimalLines) {
  const Real largest = realFromBits(16383 + 127, std::uint64_t{1} << 63);  // 2^127
  expectAll({
      {"", 0},
      {"   -2.5e1x", -25},
      {".5", 0.5_real},
      {"1,000", 1},
      {"12abc", 12},
      {"abc", 0},
      {"1 2", 1},
      {"-", 0},
      {"e5", 0},
      {"-0", 0},  // zero has no sign
      {"000.000", 0},
      {"+7", 7},
      {"\t\n 3", 3},
      {"1e5000", largest},
      {"-1e5000", -largest},
      {"1e4932", largest},  // 0.1 x 10^4933
      {"1e-5000", 0},
      {"1e-4934", 0},  // 0.1 x 10^-4933
      {"12345678901234567891", 12345678901234567800.0_real},
      {"1234567890123456789.9", 1234567890123456780.0_real},  // truncated, not rounded
      {"0.000123456789012345678999", 0.000123456789012345678_real},
      {"2.7", 2.7_real},
      {"10", 10},
      {"28", 28},
      {"0.05", 0.05_real},
      {"1.5D2", 150},
      {"1.5d-2", 0.015_real},
      {"5E+3", 5000},
      {"2e99999", largest},  // the exponent stops at 9999
      {"1.2.3", 1.2_real},
      {"-.25", -0.25_real},
      {"3.", 3},
      {"1e27", 1e27_real},
      {"123456789012345678e-27", 123456789012345678e-27_real},
  });
}

TEST(NumberConversion, NearTheEndsOfTheRange) {
  // Large and tiny values go through powers beyond the exact ones but stay
  // finite, and nothing faults.
  for (const char* line : {"9.99999999999999999e4931", "1e4931", "3e-4932", "1e-4932", "5e-4950"}) {
    const Real got = numberFromLine(line);
    EXPECT_TRUE(services::isFinite(got)) << line;
  }
  EXPECT_GT(numberFromLine("1e-4932"), 0);
  EXPECT_GT(numberFromLine("1e-4933"), 0);  // 0.1 x 10^-4932: still converted, a denormal
  EXPECT_NEAR(static_cast<double>(numberFromLine("1e300") / 1e300_real), 1.0, 1e-15);
}

TEST(NumberConversion, WholeNumbersInOtherBases) {
  expectAll({
      {"&H1F", 31},
      {"&HFFFF", -1},
      {"&h7fff", 32767},
      {"&H8000", -32768},
      {"&H0FFFF", 65535},  // a leading zero keeps it positive
      {"&HFFFF&", 65535},  // a single & keeps a 16-bit number positive
      {"&HFFFF%", -1},
      {"&HFFFF&&", 65535},
      {"&HFFFF?", 65535},
      {"&HFFFF???", 65535},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&HFFFFFFFF&", -1},  // 17 to 32 bits: a single & does not
      {"&HFFFFFFFF&&", 4294967295.0_real},
      {"&H0FFFFFFFF", 4294967295.0_real},
      {"&H7FFFFFFF", 2147483647},
      {"&H100000000", 4294967296.0_real},
      {"&HFFFFFFFFFFFFFFFF", -1},  // more than 32 bits: signed 64-bit
      {"&HFFFFFFFFFFFFFFFF?", 0},
      {"&H10000000000000000", 0},  // more than 64 bits
      {"&H", 0},
      {"&", 0},
      {"&17", 15},  // bare &: base 8
      {"&O17", 15},
      {"&q17", 15},
      {"&o18", 1},  // 8 is no digit in base 8
      {"&B101", 5},
      {"&b1111111111111111", -1},
      {"&HG", 0},
      {"  &H10 junk", 16},
  });
}

}  // namespace
}  // namespace attractor::services
