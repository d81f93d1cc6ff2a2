#include "tests/support/ExactDecimal.h"

#include <gmp.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace attractor::testing {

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
  const long biased = shift + 63 + 16383;
  if (biased < 1 || biased > 0x7FFE) {
    throw std::out_of_range("not a normal extended number: " + digits + "e" + std::to_string(exponent));
  }
  return services::realFromBits(static_cast<std::uint16_t>(biased), significand);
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
      exponent -= point ? 1 : 0;
    } else {
      throw std::invalid_argument("not a decimal: " + text);
    }
  }
  if (at < text.size()) {
    exponent += std::stoi(text.substr(at + 1));
  }
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.empty()) {
    return negative ? -services::Real{} : services::Real{};
  }
  const services::Real magnitude = nearestExtended(digits, exponent);
  return negative ? -magnitude : magnitude;
}

}  // namespace attractor::testing
