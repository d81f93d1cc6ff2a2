#pragma once
// The x87 80-bit extended format in software: sign, 15-bit exponent and a
// 64-bit significand with its explicit integer bit, every operation rounded
// to nearest with ties to even, with gradual underflow into denormals, and
// the x87's own answers for zeros, infinities and NaNs. It raises the fault
// flags the x87 raises (overflow, division by zero, invalid) at the same
// moments, for machines whose long double is another format. Encodings the
// x87 no longer accepts (an exponent with the integer bit clear: unnormals,
// pseudo-zeros, pseudo-infinities, pseudo-NaNs) are invalid operands, as
// there: the result is the default NaN with the invalid fault. A
// pseudo-denormal (exponent 0, integer bit set) is the number it stands for.
#include <bit>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "services/reals/BitCast.h"
#include "services/reals/Uint128.h"

namespace attractor::services {

// The fault flags a soft operation raised since they were last cleared, per thread.
struct SoftFlags {
  static constexpr unsigned kInvalid = 1;
  static constexpr unsigned kDivisionByZero = 2;
  static constexpr unsigned kOverflow = 4;
  static unsigned& raised();
};

class SoftExtended {
  // Before their callers: clang 14 does not find a constexpr member
  // template defined further down when a constant expression calls it.
  static constexpr SoftExtended fromMagnitude(bool negative, std::uint64_t magnitude) {
    if (magnitude == 0) {
      return fromBits(negative ? 0x8000 : 0, 0);
    }
    const std::uint16_t sign = negative ? std::uint16_t{0x8000} : std::uint16_t{0};
    const int shift = std::countl_zero(magnitude);
    return fromBits(static_cast<std::uint16_t>(sign | (kBias + 63 - shift)), magnitude << shift);
  }
  // An IEEE single or double (Precision bits with the hidden one, an
  // exponent field of ExponentBits) from its bits.
  template <int Precision, int ExponentBits, typename Bits>
  static constexpr SoftExtended fromInterchange(Bits value) {
    constexpr int kFractionBits = Precision - 1;
    constexpr int kFormatBias = (1 << (ExponentBits - 1)) - 1;
    const auto bits = static_cast<std::uint64_t>(value);
    const auto sign = static_cast<std::uint16_t>(((bits >> (kFractionBits + ExponentBits)) & 1) != 0 ? 0x8000 : 0);
    const int biased = static_cast<int>((bits >> kFractionBits) & ((1U << ExponentBits) - 1));
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << kFractionBits) - 1);
    const std::uint64_t aligned = fraction << (63 - kFractionBits);
    if (biased == (1 << ExponentBits) - 1) {
      const std::uint64_t quiet = kIntegerBit >> 1;
      if (fraction != 0 && (aligned & quiet) == 0 && !std::is_constant_evaluated()) {
        raiseInvalid();
      }
      return fromBits(static_cast<std::uint16_t>(sign | 0x7FFF), kIntegerBit | aligned | (fraction != 0 ? quiet : 0));
    }
    if (biased == 0) {
      if (fraction == 0) {
        return fromBits(sign, 0);
      }
      const int shift = std::countl_zero(aligned);  // the format's denormal is a normal here
      return fromBits(static_cast<std::uint16_t>(sign | (kBias + 1 - kFormatBias - shift)), aligned << shift);
    }
    return fromBits(static_cast<std::uint16_t>(sign | (biased - kFormatBias + kBias)), kIntegerBit | aligned);
  }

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
  // Exact conversions: every float and double is an extended number. A
  // signalling NaN arrives quieted, with the invalid fault, as the FPU
  // loads it.
  static constexpr SoftExtended fromDouble(double value) {
    return fromInterchange<53, 11>(bitCast<std::uint64_t>(value));
  }
  static constexpr SoftExtended fromFloat(float value) { return fromInterchange<24, 8>(bitCast<std::uint32_t>(value)); }
  static constexpr SoftExtended fromInt64(std::int64_t value) {
    const std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    return fromMagnitude(value < 0, magnitude);
  }
  static constexpr SoftExtended fromUint64(std::uint64_t value) { return fromMagnitude(false, value); }

  [[nodiscard]] constexpr std::uint16_t signAndExponent() const { return signExponent_; }
  [[nodiscard]] constexpr std::uint64_t significand() const { return significand_; }

  // Normal operands whose result stays normal take the short paths here,
  // inline in the caller's loop (forced: WebAssembly's compiler otherwise
  // makes calls of them); the rest is in the general ones.
  [[gnu::always_inline]] friend SoftExtended operator+(SoftExtended a, SoftExtended b) {
    SoftExtended sum;
    if (!quickSum(a, b, sum)) {
      sum = copied(slowSum(a.signExponent_, a.significand_, b.signExponent_, b.significand_));
    }
    return sum;
  }
  [[gnu::always_inline]] friend SoftExtended operator-(SoftExtended a, SoftExtended b) {
    SoftExtended difference;
    if (!quickSum(a, -b, difference)) {
      difference = copied(slowDifference(a.signExponent_, a.significand_, b.signExponent_, b.significand_));
    }
    return difference;
  }
  [[gnu::always_inline]] friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
    SoftExtended product;
    if (!quickProduct(a, b, product)) {
      product = copied(slowProduct(a.signExponent_, a.significand_, b.signExponent_, b.significand_));
    }
    return product;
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

  // IEEE comparisons: NaN is unordered, -0 equals +0. As on the x87, an
  // ordering with a NaN raises invalid, an equality only with a signalling
  // one; an invalid encoding raises it in both.
  friend bool operator==(SoftExtended a, SoftExtended b);
  // Normal numbers and zeros are ordered by sign, then exponent and
  // significand (-0 is not below +0).
  [[gnu::always_inline]] friend bool operator<(SoftExtended a, SoftExtended b) {
    const bool zeroA = (a.signExponent_ & 0x7FFFU) == 0 && a.significand_ == 0;
    const bool zeroB = (b.signExponent_ & 0x7FFFU) == 0 && b.significand_ == 0;
    if ((isNormal(a) || zeroA) && (isNormal(b) || zeroB)) {
      const Uint128 magnitudeA{a.signExponent_ & 0x7FFFU, a.significand_};
      const Uint128 magnitudeB{b.signExponent_ & 0x7FFFU, b.significand_};
      if (a.negative() != b.negative()) {
        return a.negative() && !(zeroA && zeroB);
      }
      return a.negative() ? magnitudeB < magnitudeA : magnitudeA < magnitudeB;
    }
    return slowLess(a.signExponent_, a.significand_, b.signExponent_, b.significand_);
  }
  friend bool operator!=(SoftExtended a, SoftExtended b) { return !(a == b); }
  friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
  friend bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
  friend bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

  [[nodiscard]] bool isNan() const {
    return exponent() == 0x7FFF && (significand_ & kIntegerBit) != 0 && (significand_ << 1) != 0;
  }
  [[nodiscard]] bool isInfinite() const { return exponent() == 0x7FFF && significand_ == kIntegerBit; }
  // An exponent above zero without the integer bit: no number at all.
  [[nodiscard]] bool isInvalidEncoding() const { return exponent() != 0 && (significand_ & kIntegerBit) == 0; }
  [[nodiscard]] bool isFinite() const { return exponent() != 0x7FFF; }
  [[nodiscard]] bool negative() const { return (signExponent_ & 0x8000U) != 0; }

  // The largest integral value not above it.
  [[nodiscard]] SoftExtended floor() const;
  // The square root, rounded to nearest (invalid below zero).
  [[nodiscard]] SoftExtended sqrt() const;
  // To the nearest integer, ties to even, and towards zero. Where there is
  // no such 64-bit integer (a NaN, an infinity, too large) the result is
  // the x87's integer indefinite, -2^63, with the invalid fault.
  [[gnu::always_inline]] [[nodiscard]] std::int64_t nearestInteger() const {
    // A normal number below 2^62: its whole part rounded on the bits after it.
    const int e = exponent() - kBias;
    if (isNormal(*this) && e <= 61) {
      if (e < -1) {
        return 0;  // below a half
      }
      const std::uint64_t whole = roundedShift(Uint128{0, significand_}, 63 - e).low;
      return negative() ? -static_cast<std::int64_t>(whole) : static_cast<std::int64_t>(whole);
    }
    return slowNearestInteger(signExponent_, significand_);
  }
  [[nodiscard]] std::int64_t truncated() const;

 private:
  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  static constexpr int kBias = 16383;
  [[nodiscard]] int exponent() const { return signExponent_ & 0x7FFF; }
  static void raiseInvalid();
  static void raiseOverflow();

  static bool generalLess(SoftExtended a, SoftExtended b);
  [[nodiscard]] std::int64_t generalNearestInteger() const;
  static SoftExtended generalSum(SoftExtended a, SoftExtended b);
  static SoftExtended generalDifference(SoftExtended a, SoftExtended b);
  static SoftExtended generalProduct(SoftExtended a, SoftExtended b);
  // The general operations called from the inline paths with the operands'
  // fields, not the operands: WebAssembly passes a structure through memory,
  // and the inline path's values would then live there too.
  static SoftExtended slowSum(std::uint16_t signExponentA, std::uint64_t significandA, std::uint16_t signExponentB,
                              std::uint64_t significandB);
  static SoftExtended slowDifference(std::uint16_t signExponentA, std::uint64_t significandA,
                                     std::uint16_t signExponentB, std::uint64_t significandB);
  static SoftExtended slowProduct(std::uint16_t signExponentA, std::uint64_t significandA, std::uint16_t signExponentB,
                                  std::uint64_t significandB);
  static bool slowLess(std::uint16_t signExponentA, std::uint64_t significandA, std::uint16_t signExponentB,
                       std::uint64_t significandB);
  static std::int64_t slowNearestInteger(std::uint16_t signExponent, std::uint64_t significand);
  // A general operation's answer rebuilt field by field: WebAssembly returns
  // a structure through memory, and the inline path's result, merged with
  // it whole, would then be kept in memory too.
  [[gnu::always_inline]] static SoftExtended copied(const SoftExtended& x) {
    return fromBits(x.signExponent_, x.significand_);
  }
  // value = sig x 2^lowExponent, sig nonzero: its leading bit found, rounded.
  static SoftExtended normalizeRoundPack(bool negative, int lowExponent, Uint128 sig);

  // sig >> drop (drop at least 1), rounded to nearest with ties to even on
  // the bits shifted out. Without branches on the data: which way a
  // rounding goes is a coin toss that a branch predictor cannot learn.
  [[gnu::always_inline]] static constexpr Uint128 roundedShift(Uint128 sig, int drop) {
    if (drop > 128) {
      return {};  // below a quarter of the last place kept
    }
    const Uint128 kept = shiftRight(sig, drop);
    const Uint128 rest = sig - shiftLeft(kept, drop);
    const Uint128 half = shiftLeft(Uint128{0, 1}, drop - 1);
    const auto up = static_cast<std::uint64_t>(half < rest) | (static_cast<std::uint64_t>(rest == half) & kept.low & 1);
    return kept + Uint128{0, up};
  }

  // A finite nonzero value rounded to a binary format of Precision bits whose
  // normal numbers have their leading bit at MinExponent..MaxExponent.
  struct Rounded {
    std::uint64_t significand;  // the top one of Precision bits set unless denormal (or zero)
    int exponent;               // of that top bit; MinExponent for a denormal
    bool overflow;
  };
  // The one rounding of every operation and conversion: value = sig x
  // 2^(exponent - 127), sig's bit 127 set. Below the normal range the value
  // loses bits at the smallest exponent first (gradual underflow), the
  // lost ones kept as a sticky bit.
  template <int Precision, int MinExponent, int MaxExponent>
  [[gnu::always_inline]] static constexpr Rounded roundToFormat(int exponent, Uint128 sig) {
    if (exponent < MinExponent) {
      sig = shiftRightSticky(sig, MinExponent - exponent);
      exponent = MinExponent;
    }
    const Uint128 rounded = roundedShift(sig, 128 - Precision);
    // Rounding up may carry into one bit more: 2^Precision, one place up.
    std::uint64_t kept = rounded.low;
    bool carried = false;
    if constexpr (Precision == 64) {
      carried = rounded.high != 0;
      kept = carried ? kIntegerBit : kept;
    } else {
      carried = (kept >> Precision) != 0;
      kept = carried ? kept >> 1 : kept;
    }
    exponent += static_cast<int>(carried);
    return {kept, exponent, exponent > MaxExponent};
  }
  // value = sig x 2^(exponent - 127), sig's bit 127 set, rounded to this format.
  [[gnu::always_inline]] static constexpr SoftExtended roundPack(bool negative, int exponent, Uint128 sig) {
    const Rounded r = roundToFormat<64, 1 - kBias, kBias>(exponent, sig);
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (r.overflow) {
      raiseOverflow();
      return fromBits(static_cast<std::uint16_t>(sign | 0x7FFF), kIntegerBit);
    }
    const int biased = (r.significand & kIntegerBit) != 0 ? r.exponent + kBias : 0;
    return fromBits(static_cast<std::uint16_t>(sign | biased), r.significand);
  }

  // The short paths' rounding: value = sig x 2^(biased - kBias - 127),
  // sig's bit 127 set, biased in 1..0x7FFD (so the result stays normal).
  // To nearest, ties to even, without branches or selections on the data:
  // just under a half (a half when the last place kept is odd) added to
  // the bits dropped, and their carry added to the bits kept.
  [[gnu::always_inline]] static SoftExtended roundNormal(unsigned sign, int biased, Uint128 sig) {
    const std::uint64_t belowHalf = (kIntegerBit - 1) + (sig.high & 1);
    std::uint64_t kept = sig.high + static_cast<std::uint64_t>(sig.low + belowHalf < sig.low);
    if (kept == 0) [[unlikely]] {
      kept = kIntegerBit;  // 2^64 - 1 rounded up: 2^64, one place up
      ++biased;
    }
    return fromBits(static_cast<std::uint16_t>(sign | static_cast<unsigned>(biased)), kept);
  }

  // An exponent field inside the range and the integer bit set.
  [[gnu::always_inline]] static bool isNormal(SoftExtended x) {
    const unsigned biased = x.signExponent_ & 0x7FFFU;
    return biased - 1 < 0x7FFEU && (x.significand_ & kIntegerBit) != 0;
  }
  static bool staysNormal(int biased) { return biased >= 1 && biased < 0x7FFE; }
  // Two normal numbers at most 63 places apart: the exact sum or difference
  // fits in 128 bits. Which operand is larger and whether the signs differ
  // are branches: a sum in a loop (the orbit's step) keeps them from one
  // pass to the next, so they are predicted, and each way is shorter than
  // the two merged; the rounding itself has no branch on the data.
  [[gnu::always_inline]] static bool quickSum(SoftExtended a, SoftExtended b, SoftExtended& sum) {
    if (!isNormal(a) || !isNormal(b)) {
      return false;
    }
    if (a.exponent() < b.exponent() || (a.exponent() == b.exponent() && a.significand_ < b.significand_)) {
      std::swap(a, b);
    }
    const int apart = a.exponent() - b.exponent();
    if (apart > 63) {
      return false;
    }
    const std::uint64_t bigSig = a.significand_;
    const std::uint64_t smallSig = b.significand_;
    // Both significands at bits 126..63, the smaller then moved down.
    const Uint128 big{bigSig >> 1, bigSig << 63};
    const Uint128 small = shiftRight(Uint128{smallSig >> 1, smallSig << 63}, apart);
    const int bigExponent = a.exponent();
    const unsigned sign = a.signExponent_ & 0x8000U;
    if (a.negative() == b.negative()) {
      // A sum of like signs: its top bit at 127 or 126.
      const Uint128 exact = big + small;
      const int lead = static_cast<int>(1 - (exact.high >> 63));
      const int biased = bigExponent + 1 - lead;
      if (biased >= 0x7FFE) {
        return false;
      }
      sum = roundNormal(sign, biased, shiftLeft(exact, lead));
      return true;
    }
    const Uint128 exact = big - small;
    if (isZero(exact)) {
      sum = {};  // x - x is +0
      return true;
    }
    const int lead = leadingZeros(exact);
    const int biased = bigExponent + 1 - lead;
    if (!staysNormal(biased)) {
      return false;
    }
    sum = roundNormal(sign, biased, shiftLeft(exact, lead));
    return true;
  }
  // The product of two significands has its top bit at 127 or 126.
  [[gnu::always_inline]] static bool quickProduct(SoftExtended a, SoftExtended b, SoftExtended& product) {
    if (!isNormal(a) || !isNormal(b)) {
      return false;
    }
    const Uint128 exact = multiply(a.significand_, b.significand_);
    const int low = static_cast<int>(1 - (exact.high >> 63));  // 1 when the top bit is at 126
    const int biased = a.exponent() + b.exponent() - kBias + 1 - low;
    if (!staysNormal(biased)) {
      return false;
    }
    product = roundNormal((a.signExponent_ ^ b.signExponent_) & 0x8000U, biased, shiftLeft(exact, low));
    return true;
  }
  // The IEEE interchange bits of this number rounded to a narrower format.
  template <int Precision, int ExponentBits>
  [[nodiscard]] std::uint64_t narrowedBits() const;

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
