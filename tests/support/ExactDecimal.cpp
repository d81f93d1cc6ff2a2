/*
 * Converts between decimal text and extended reals with 64-bit significands in GMP whole numbers,
 * so that every rounding is decided from an exact remainder. Text is parsed into digits and a
 * power of ten, then divided down to a 64-bit quotient; the other direction divides by a power of
 * ten until the quotient has the wanted number of digits. Both round to nearest, ties to even. A
 * third function compares a 128-bit number times a power of two with a power of ten. No state is
 * shared between calls.
 */
#include "tests/support/ExactDecimal.h"

#include <gmp.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace attractor::testing {

namespace {

// GMP's unsigned long has 32 bits on 64-bit Windows: 64-bit numbers go in
// and come out in two halves.
void setUint64(mpz_t z, std::uint64_t value) {
  mpz_set_ui(z, static_cast<unsigned long>(value >> 32));  // NOLINT(google-runtime-int)
  mpz_mul_2exp(z, z, 32);
  mpz_add_ui(z, z, static_cast<unsigned long>(value & 0xFFFF'FFFFU));  // NOLINT(google-runtime-int)
}

// Bits above the lowest 64 are dropped, so the caller first brings z down to 64 bits.
std::uint64_t lowUint64(const mpz_t z) {
  mpz_t high;
  mpz_init(high);
  mpz_tdiv_q_2exp(high, z, 32);
  const std::uint64_t value = (static_cast<std::uint64_t>(mpz_get_ui(high) & 0xFFFF'FFFFU) << 32) |
                              (static_cast<std::uint64_t>(mpz_get_ui(z)) & 0xFFFF'FFFFU);
  mpz_clear(high);
  return value;
}

}  // namespace

// The digits must hold a nonzero number: a zero quotient would never reach 64 bits and the second
// loop below would not end. realFromDecimal returns zeros before calling this.
services::Real nearestExtended(const std::string& digits, int exponent) {
  mpz_t num, den, q, r, twice, power;
  mpz_inits(num, den, q, r, twice, power, nullptr);
  mpz_set_str(num, digits.c_str(), 10);
  mpz_set_ui(den, 1);
  mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(std::abs(exponent)));
  if (exponent >= 0) {
    mpz_mul(num, num, power);
  } else {
    mpz_set(den, power);
  }
  // Scale by 2^-shift so that the quotient has 64 bits.
  long shift = static_cast<long>(mpz_sizeinbase(num, 2)) - static_cast<long>(mpz_sizeinbase(den, 2)) - 64;
  // Leaves q = num / den / 2^s, cut to a whole number, and returns the sign of twice the remainder
  // against the divisor: positive above half, zero at a tie. Scaling only ever multiplies, so no
  // bits are lost.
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
  // The estimate from the bit sizes gives 64 or 65 bits. For 1, shift starts at -64 and q is 2^64,
  // which has 65 bits; shift -63 then gives 2^63.
  int half = divide(shift);
  while (mpz_sizeinbase(q, 2) > 64) {
    half = divide(++shift);
  }
  while (mpz_sizeinbase(q, 2) < 64) {
    half = divide(--shift);
  }
  if (half > 0 || (half == 0 && mpz_odd_p(q))) {
    mpz_add_ui(q, q, 1);
    // Rounding up 64 one bits gives 2^64; halving that loses nothing, and shift makes up for it.
    if (mpz_sizeinbase(q, 2) > 64) {
      mpz_tdiv_q_2exp(q, q, 1);
      ++shift;
    }
  }
  const auto significand = lowUint64(q);
  mpz_clears(num, den, q, r, twice, power, nullptr);
  // The top bit of q is worth 2^(shift + 63). For 1 that is 2^0, biased 16383. Denormals and
  // overflow fall outside the range and throw.
  const long biased = shift + 63 + 16383;
  if (biased < 1 || biased > 0x7FFE) {
    throw std::out_of_range("not a normal extended number: " + digits + "e" + std::to_string(exponent));
  }
  return services::realFromBits(static_cast<std::uint16_t>(biased), significand);
}

namespace {

// num / den, both set from a power of two and a power of ten.
void setRatio(mpz_t num, mpz_t den, std::uint64_t significand, long twos, long tens) {  // NOLINT(google-runtime-int)
  mpz_t power;
  mpz_init(power);
  setUint64(num, significand);
  mpz_set_ui(den, 1);
  if (twos >= 0) {
    mpz_mul_2exp(num, num, static_cast<mp_bitcnt_t>(twos));
  } else {
    mpz_mul_2exp(den, den, static_cast<mp_bitcnt_t>(-twos));
  }
  mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(std::abs(tens)));  // NOLINT(google-runtime-int)
  if (tens >= 0) {
    mpz_mul(num, num, power);
  } else {
    mpz_mul(den, den, power);
  }
  mpz_clear(power);
}

}  // namespace

// The sign bit is ignored, and the significand must not be zero, or the scale search would not
// end.
DecimalDigits roundedDecimal(std::uint16_t signAndExponent, std::uint64_t significand, int digits) {
  const int biased = signAndExponent & 0x7FFF;
  // A biased exponent of 0 has the same power of two as 1.
  const long twos = (biased == 0 ? 1 : biased) - 16383 - 63;  // NOLINT(google-runtime-int)
  mpz_t num, den, q, r, limit, low;
  mpz_inits(num, den, q, r, limit, low, nullptr);
  mpz_ui_pow_ui(limit, 10, static_cast<unsigned long>(digits));    // NOLINT(google-runtime-int)
  mpz_ui_pow_ui(low, 10, static_cast<unsigned long>(digits - 1));  // NOLINT(google-runtime-int)
  // value / 10^scale with digits whole digits: scale from the size in bits, then corrected.
  const long top = twos + 63 - std::countl_zero(significand);  // NOLINT(google-runtime-int)
  // The estimate can be too low, as it knows only the top bit. For 15 with 3 digits, top is 3 and
  // scale -2, giving 1500; the loop raises scale to -1 for 150.
  long scale = static_cast<long>(std::floor(static_cast<double>(top) * 0.30102999566398120)) - digits + 1;  // NOLINT
  for (;;) {
    setRatio(num, den, significand, twos, -scale);
    mpz_tdiv_qr(q, r, num, den);
    if (mpz_cmp(q, limit) >= 0) {
      ++scale;
    } else if (mpz_cmp(q, low) < 0) {
      --scale;
    } else {
      break;
    }
  }
  mpz_mul_2exp(r, r, 1);
  const int half = mpz_cmp(r, den);
  if (half > 0 || (half == 0 && mpz_odd_p(q))) {
    mpz_add_ui(q, q, 1);
    // 999 rounded up is 1000, one digit too many: it becomes 100 with scale one higher.
    if (mpz_cmp(q, limit) == 0) {
      mpz_set(q, low);
      ++scale;
    }
  }
  DecimalDigits out;
  std::string text(mpz_sizeinbase(q, 10) + 2, '\0');
  mpz_get_str(text.data(), 10, q);
  // mpz_sizeinbase may count one digit too many in base 10, so the text is cut at its terminator.
  text.resize(std::char_traits<char>::length(text.c_str()));
  text.erase(text.find_last_not_of('0') + 1);
  out.digits = text;
  out.first = static_cast<int>(scale) + digits - 1;
  mpz_clears(num, den, q, r, limit, low, nullptr);
  return out;
}

Nearness nearnessToPowerOfTen(const std::array<std::uint64_t, 2>& limbs, int exponent, int power) {
  // Compared as whole numbers: both sides times 2^twos, and times 10^-power
  // where power is negative; half a unit is 2^(exponent - 1) scaled alike.
  const long twos = exponent < 1 ? 1 - exponent : 0;  // NOLINT(google-runtime-int)
  mpz_t value, target, difference, halfUnit, limb;
  mpz_inits(value, target, difference, halfUnit, limb, nullptr);
  // limbs[0] is the low half.
  for (int i = 1; i >= 0; --i) {
    mpz_mul_2exp(value, value, 64);
    setUint64(limb, limbs[static_cast<std::size_t>(i)]);
    mpz_add(value, value, limb);
  }
  mpz_mul_2exp(value, value, static_cast<mp_bitcnt_t>(exponent + twos));
  mpz_ui_pow_ui(target, 10, static_cast<unsigned long>(std::abs(power)));  // NOLINT(google-runtime-int)
  mpz_set_ui(halfUnit, 1);
  mpz_mul_2exp(halfUnit, halfUnit, static_cast<mp_bitcnt_t>(exponent + twos - 1));
  if (power >= 0) {
    mpz_mul_2exp(target, target, static_cast<mp_bitcnt_t>(twos));
  } else {
    mpz_mul(value, value, target);
    mpz_mul(halfUnit, halfUnit, target);
    mpz_set_ui(target, 1);
    mpz_mul_2exp(target, target, static_cast<mp_bitcnt_t>(twos));
  }
  mpz_sub(difference, value, target);
  mpz_abs(difference, difference);
  const Nearness out = mpz_sgn(difference) == 0             ? Nearness::exact
                       : mpz_cmp(difference, halfUnit) <= 0 ? Nearness::withinHalfAUnit
                                                            : Nearness::further;
  mpz_clears(value, target, difference, halfUnit, limb, nullptr);
  return out;
}

services::Real realFromDecimal(const std::string& text) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) {
    ++at;
  }
  std::string digits;
  int exponent = 0;
  bool point = false;
  for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
    if (text[at] == '.') {
      point = true;
    } else if (text[at] >= '0' && text[at] <= '9') {
      digits += text[at];
      // For 12.5e3 the digits are 125 and the exponent goes to -1, then to 2.
      exponent -= point ? 1 : 0;
    } else {
      throw std::invalid_argument("not a decimal: " + text);
    }
  }
  if (at < text.size()) {
    exponent += std::stoi(text.substr(at + 1));
  }
  // With no nonzero digit, find_first_not_of gives npos and everything is erased.
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.empty()) {
    return negative ? -services::Real{} : services::Real{};
  }
  const services::Real magnitude = nearestExtended(digits, exponent);
  return negative ? -magnitude : magnitude;
}

}  // namespace attractor::testing
