// The converter against exact rational arithmetic: random decimal lines of up
// to 18 significant digits whose power of ten is exact (at most 10^27) must
// give the extended value nearest to the typed number, ties to even.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "services/NumberConversion.h"

namespace attractor::services {
namespace {

// The extended value nearest to digits x 10^exponent (digits > 0).
Real nearestExtended(const std::string& digits, int exponent) {
  mpz_t num, den, q, r, twice;
  mpz_inits(num, den, q, r, twice, nullptr);
  mpz_set_str(num, digits.c_str(), 10);
  mpz_set_ui(den, 1);
  mpz_t power;
  mpz_init(power);
  mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(std::abs(exponent)));
  if (exponent >= 0) {
    mpz_mul(num, num, power);
  } else {
    mpz_set(den, power);
  }
  // Scale by 2^-shift so that the quotient has 64 bits.
  long shift = static_cast<long>(mpz_sizeinbase(num, 2)) - static_cast<long>(mpz_sizeinbase(den, 2)) - 64;
  auto divide = [&](long s) {
    mpz_t n2, d2;
    mpz_inits(n2, d2, nullptr);
    if (s >= 0) {
      mpz_set(n2, num);
      mpz_mul_2exp(d2, den, static_cast<mp_bitcnt_t>(s));
    } else {
      mpz_mul_2exp(n2, num, static_cast<mp_bitcnt_t>(-s));
      mpz_set(d2, den);
    }
    mpz_tdiv_qr(q, r, n2, d2);
    mpz_mul_2exp(twice, r, 1);
    const int cmp = mpz_cmp(twice, d2);
    mpz_clears(n2, d2, nullptr);
    return cmp;
  };
  int half = divide(shift);
  while (mpz_sizeinbase(q, 2) > 64) {
    half = divide(++shift);
  }
  while (mpz_sizeinbase(q, 2) < 64) {
    half = divide(--shift);
  }
  if (half > 0 || (half == 0 && mpz_odd_p(q))) {
    mpz_add_ui(q, q, 1);
    if (mpz_sizeinbase(q, 2) > 64) {
      mpz_tdiv_q_2exp(q, q, 1);
      ++shift;
    }
  }
  const auto significand = static_cast<std::uint64_t>(mpz_get_ui(q));
  mpz_clears(num, den, q, r, twice, power, nullptr);
  return std::ldexp(static_cast<Real>(significand), static_cast<int>(shift));
}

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
    if (std::memcmp(&got, &expected, 10) != 0 && ++mismatches <= 5) {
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
    if (std::memcmp(&got, &expected, 10) != 0 && ++mismatches <= 5) {
      ADD_FAILURE() << "10^" << p;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace attractor::services
