#pragma once
// The x87 80-bit extended format in software: sign, 15-bit exponent and a
// 64-bit significand with its explicit integer bit, every operation rounded
// to nearest with ties to even, with gradual underflow into denormals, and
// the x87's own answers for zeros, infinities and NaNs. It raises the fault
// flags the x87 raises (overflow, division by zero, invalid) at the same
// moments, for machines whose long double is another format.
#include <bit>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "services/BitCast.h"

namespace attractor::services {

// The fault flags a soft operation raised since they were last cleared, per thread.
struct SoftFlags {
  static constexpr unsigned kInvalid = 1;
  static constexpr unsigned kDivisionByZero = 2;
  static constexpr unsigned kOverflow = 4;
  static unsigned& raised();
};

class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0
  // Like the built-in reals, integers and doubles convert implicitly: every
  // one of them is exactly an extended number.
  template <std::integral Integer>
  constexpr SoftExtended(Integer value)
      : SoftExtended(std::is_signed_v<Integer> ? fromInt64(static_cast<std::int64_t>(value))
                                               : fromUint64(static_cast<std::uint64_t>(value))) {}
  constexpr SoftExtended(double value) : SoftExtended(fromDouble(value)) {}
  static constexpr SoftExtended fromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
    SoftExtended x;
    x.signExponent_ = signAndExponent;
    x.significand_ = significand;
    return x;
  }
  // Exact conversions: every double and every 64-bit integer is one.
  static constexpr SoftExtended fromDouble(double value) {
    const auto bits = bitCast<std::uint64_t>(value);
    const std::uint16_t sign = (bits >> 63) != 0 ? std::uint16_t{0x8000} : std::uint16_t{0};
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0x7FF) {
      // A signalling NaN arrives quieted, with the invalid fault, as the
      // FPU loads it.
      const std::uint64_t quiet = kIntegerBit >> 1;
      if (fraction != 0 && (fraction << 11 & quiet) == 0 && !std::is_constant_evaluated()) {
        raiseInvalid();
      }
      return fromBits(static_cast<std::uint16_t>(sign | 0x7FFF),
                      kIntegerBit | (fraction << 11) | (fraction != 0 ? quiet : 0));
    }
    if (exponent == 0) {
      if (fraction == 0) {
        return fromBits(sign, 0);
      }
      const int shift = std::countl_zero(fraction);  // a double's denormal is a normal here
      return fromBits(static_cast<std::uint16_t>(sign | (16383 - 1011 - shift)), fraction << shift);
    }
    return fromBits(static_cast<std::uint16_t>(sign | (exponent - 1023 + 16383)), kIntegerBit | (fraction << 11));
  }
  static constexpr SoftExtended fromFloat(float value) { return fromDouble(static_cast<double>(value)); }
  static constexpr SoftExtended fromInt64(std::int64_t value) {
    const std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    return fromMagnitude(value < 0, magnitude);
  }
  static constexpr SoftExtended fromUint64(std::uint64_t value) { return fromMagnitude(false, value); }

  [[nodiscard]] std::uint16_t signAndExponent() const { return signExponent_; }
  [[nodiscard]] std::uint64_t significand() const { return significand_; }

  // Normal operands whose result stays normal take the short paths here,
  // inline in the caller's loop; the rest is in the general ones.
  friend SoftExtended operator+(SoftExtended a, SoftExtended b) {
    SoftExtended sum;
    return quickSum(a, b, sum) ? sum : generalSum(a, b);
  }
  friend SoftExtended operator-(SoftExtended a, SoftExtended b) {
    SoftExtended difference;
    return quickSum(a, -b, difference) ? difference : generalDifference(a, b);
  }
  friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
    SoftExtended product;
    return quickProduct(a, b, product) ? product : generalProduct(a, b);
  }
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  SoftExtended operator-() const { return fromBits(static_cast<std::uint16_t>(signExponent_ ^ 0x8000U), significand_); }
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // Rounded to single or double precision, to nearest, as the FPU stores it.
  explicit operator float() const;
  explicit operator double() const;
  // Towards zero, as a cast from a built-in real; the value must fit.
  template <std::integral Integer>
  explicit operator Integer() const {
    return static_cast<Integer>(truncated());
  }

  // IEEE comparisons: NaN is unordered, -0 equals +0.
  friend bool operator==(SoftExtended a, SoftExtended b);
  friend bool operator<(SoftExtended a, SoftExtended b);
  friend bool operator!=(SoftExtended a, SoftExtended b) { return !(a == b); }
  friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
  friend bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
  friend bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

  [[nodiscard]] bool isNan() const { return exponent() == 0x7FFF && (significand_ << 1) != 0; }
  [[nodiscard]] bool isInfinite() const { return exponent() == 0x7FFF && (significand_ << 1) == 0; }
  [[nodiscard]] bool isFinite() const { return exponent() != 0x7FFF; }
  [[nodiscard]] bool negative() const { return (signExponent_ & 0x8000U) != 0; }

  // The largest integral value not above it.
  [[nodiscard]] SoftExtended floor() const;
  // The square root, rounded to nearest (invalid below zero).
  [[nodiscard]] SoftExtended sqrt() const;
  // To the nearest integer, ties to even; |x| below 2^63.
  [[nodiscard]] std::int64_t nearestInteger() const;
  // Towards zero; |x| below 2^63.
  [[nodiscard]] std::int64_t truncated() const;

 private:
  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  [[nodiscard]] int exponent() const { return signExponent_ & 0x7FFF; }
  static constexpr SoftExtended fromMagnitude(bool negative, std::uint64_t magnitude) {
    if (magnitude == 0) {
      return {};
    }
    const std::uint16_t sign = negative ? std::uint16_t{0x8000} : std::uint16_t{0};
    const int shift = std::countl_zero(magnitude);
    return fromBits(static_cast<std::uint16_t>(sign | (16383 + 63 - shift)), magnitude << shift);
  }
  static void raiseInvalid();

  __extension__ typedef unsigned __int128 Wide;
  static SoftExtended generalSum(SoftExtended a, SoftExtended b);
  static SoftExtended generalDifference(SoftExtended a, SoftExtended b);
  static SoftExtended generalProduct(SoftExtended a, SoftExtended b);

  // An exponent field inside the range and the integer bit set.
  static bool isNormal(SoftExtended x) {
    const unsigned biased = x.signExponent_ & 0x7FFFU;
    return biased - 1 < 0x7FFEU && (x.significand_ & kIntegerBit) != 0;
  }
  static bool staysNormal(int biased) { return biased >= 1 && biased < 0x7FFE; }
  static int leadingZeros(Wide x) {
    const auto high = static_cast<std::uint64_t>(x >> 64);
    return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(x));
  }
  // sig (bit 127 set) rounded to its top 64 bits, bit 127 at the biased
  // exponent given, one below the top of the range for the carry. Without
  // branches on the data: which way a rounding goes is a coin toss that a
  // branch predictor cannot learn.
  static SoftExtended roundedNormal(bool negative, int biased, Wide sig) {
    auto kept = static_cast<std::uint64_t>(sig >> 64);
    const auto rest = static_cast<std::uint64_t>(sig);
    const auto up =
        static_cast<std::uint64_t>(rest > kIntegerBit) | (static_cast<std::uint64_t>(rest == kIntegerBit) & kept & 1);
    kept += up;
    if (kept == 0) {  // carried out of the significand
      kept = kIntegerBit;
      ++biased;
    }
    return fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), kept);
  }
  // Two normal numbers at most 63 places apart: the exact sum or difference
  // fits in 128 bits, and the one rounding needs no sticky bit. The larger
  // magnitude is chosen, and the smaller added or taken away, without
  // branches.
  static bool quickSum(SoftExtended a, SoftExtended b, SoftExtended& sum) {
    if (!isNormal(a) || !isNormal(b)) {
      return false;
    }
    const int exponentA = a.exponent();
    const int exponentB = b.exponent();
    const bool swapped = exponentA < exponentB || (exponentA == exponentB && a.significand_ < b.significand_);
    const int apart = swapped ? exponentB - exponentA : exponentA - exponentB;
    if (apart > 63) {
      return false;
    }
    const Wide big = Wide{swapped ? b.significand_ : a.significand_} << 63;
    const Wide small = (Wide{swapped ? a.significand_ : b.significand_} << 63) >> apart;
    const Wide minus = Wide{0} - Wide{a.negative() != b.negative()};  // all ones for a difference
    const Wide exact = big + ((small ^ minus) - minus);
    if (exact == 0) {
      sum = {};  // x - x is +0
      return true;
    }
    const int lead = leadingZeros(exact);
    const int biased = (swapped ? exponentB : exponentA) + 1 - lead;
    if (!staysNormal(biased)) {
      return false;
    }
    sum = roundedNormal(swapped ? b.negative() : a.negative(), biased, exact << lead);
    return true;
  }
  // The product of two significands has its top bit at 127 or 126.
  static bool quickProduct(SoftExtended a, SoftExtended b, SoftExtended& product) {
    if (!isNormal(a) || !isNormal(b)) {
      return false;
    }
    const Wide exact = Wide{a.significand_} * b.significand_;
    const int low = static_cast<int>(1 - (exact >> 127));  // 1 when the top bit is at 126
    const int biased = a.exponent() + b.exponent() - 16383 + 1 - low;
    if (!staysNormal(biased)) {
      return false;
    }
    product = roundedNormal(a.negative() != b.negative(), biased, exact << low);
    return true;
  }
  // The IEEE interchange bits of this number rounded to a narrower format.
  [[nodiscard]] std::uint64_t narrowedBits(int precision, int exponentBits) const;

  std::uint16_t signExponent_ = 0;
  std::uint64_t significand_ = 0;
};

}  // namespace attractor::services

// The limits of the x87's extended format, as the built-in long double has them there.
template <>
class std::numeric_limits<attractor::services::SoftExtended> {
  using Soft = attractor::services::SoftExtended;
  static constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

 public:
  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = false;
  static constexpr bool is_exact = false;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr bool has_signaling_NaN = true;
  static constexpr bool is_iec559 = true;
  static constexpr int radix = 2;
  static constexpr int digits = 64;
  static constexpr int min_exponent = -16381;
  static constexpr int max_exponent = 16384;
  static constexpr Soft min() { return Soft::fromBits(0x0001, kTop); }
  static constexpr Soft max() { return Soft::fromBits(0x7FFE, ~std::uint64_t{0}); }
  static constexpr Soft lowest() { return Soft::fromBits(0xFFFE, ~std::uint64_t{0}); }
  static constexpr Soft epsilon() { return Soft::fromBits(16383 - 63, kTop); }
  static constexpr Soft infinity() { return Soft::fromBits(0x7FFF, kTop); }
  static constexpr Soft quiet_NaN() { return Soft::fromBits(0x7FFF, kTop | (kTop >> 1)); }
  static constexpr Soft signaling_NaN() { return Soft::fromBits(0x7FFF, kTop | (kTop >> 2)); }
  static constexpr Soft denorm_min() { return Soft::fromBits(0, 1); }
};
