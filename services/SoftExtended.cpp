#include "services/SoftExtended.h"

#include <bit>
#include <cstring>
#include <utility>

namespace attractor::services {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr int kBias = 16383;
constexpr int kMinExponent = -16382;  // of the smallest normal number
constexpr int kMaxExponent = 16383;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

// The x87's default NaN, "real indefinite": negative, quiet, no payload.
constexpr SoftExtended kIndefinite = SoftExtended::fromBits(0xFFFF, kIntegerBit | kQuietBit);

void raise(unsigned flag) {
  SoftFlags::raised() |= flag;
}

SoftExtended infinity(bool negative) {
  return SoftExtended::fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | 0x7FFF), kIntegerBit);
}

SoftExtended zero(bool negative) {
  return SoftExtended::fromBits(negative ? 0x8000 : 0, 0);
}

// A finite nonzero number as significand x 2^(exponent - 63), the
// significand's top bit set.
struct Unpacked {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

Unpacked unpack(SoftExtended x) {
  const int biased = x.signAndExponent() & 0x7FFF;
  std::uint64_t sig = x.significand();
  int e = biased == 0 ? kMinExponent : biased - kBias;  // denormals (and pseudo-denormals) share the smallest exponent
  const int shift = std::countl_zero(sig);
  sig <<= shift;
  e -= shift;
  return Unpacked{x.negative(), e, sig};
}

bool isZero(SoftExtended x) {
  return (x.signAndExponent() & 0x7FFF) == 0 && x.significand() == 0;
}

bool isSignalling(SoftExtended x) {
  return x.isNan() && (x.significand() & kQuietBit) == 0;
}

// The NaN an operation with NaN operands gives, as the x87 chooses it: a
// quiet one over a signalling one, else the one with the larger
// significand, quieted; signalling ones raise invalid.
SoftExtended propagateNan(SoftExtended a, SoftExtended b) {
  const bool signallingA = isSignalling(a);
  const bool signallingB = isSignalling(b);
  if (signallingA || signallingB) {
    raise(SoftFlags::kInvalid);
  }
  auto quiet = [](SoftExtended x) { return SoftExtended::fromBits(x.signAndExponent(), x.significand() | kQuietBit); };
  if (a.isNan() && b.isNan()) {
    if (signallingA != signallingB) {
      return quiet(signallingA ? b : a);
    }
    if (a.significand() != b.significand()) {
      return quiet(a.significand() > b.significand() ? a : b);
    }
    return quiet(a.negative() ? b : a);  // the same significand: the positive one
  }
  return quiet(a.isNan() ? a : b);
}

// A pseudo-denormal (exponent field 0 with the integer bit set) stands for
// the same number at exponent field 1, where the x87 puts its results.
SoftExtended canonical(SoftExtended x) {
  if ((x.signAndExponent() & 0x7FFF) == 0 && (x.significand() & kIntegerBit) != 0) {
    return SoftExtended::fromBits(static_cast<std::uint16_t>(x.signAndExponent() | 1), x.significand());
  }
  return x;
}

// Rounds value = sig x 2^lowExponent (sig nonzero) to the format: to nearest
// with ties to even, into denormals below the normal range, to infinity
// (with the overflow flag) above it.
SoftExtended roundPack(bool negative, int lowExponent, Wide sig) {
  const auto high = static_cast<std::uint64_t>(sig >> 64);
  const int lead = high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(static_cast<std::uint64_t>(sig));
  int e = lowExponent + lead;  // the exponent of the leading bit
  sig <<= (127 - lead);        // leading bit at 127
  if (e < kMinExponent) {
    // Gradual underflow: fewer bits, at the smallest exponent.
    const int shift = kMinExponent - e;
    if (shift >= 128) {
      sig = 1;  // only sticky
    } else {
      const Wide lost = sig & ((Wide{1} << shift) - 1);
      sig = (sig >> shift) | (lost != 0 ? 1 : 0);
    }
    e = kMinExponent;
  }
  auto kept = static_cast<std::uint64_t>(sig >> 64);
  const auto rest = static_cast<std::uint64_t>(sig);
  const bool roundUp = rest > kIntegerBit || (rest == kIntegerBit && (kept & 1) != 0);
  if (roundUp) {
    ++kept;
    if (kept == 0) {  // carried out of the significand
      kept = kIntegerBit;
      ++e;
    }
  }
  if (e > kMaxExponent) {
    raise(SoftFlags::kOverflow);
    return infinity(negative);
  }
  const std::uint16_t sign = negative ? 0x8000 : 0;
  if ((kept & kIntegerBit) == 0) {
    return SoftExtended::fromBits(sign, kept);  // a denormal, or zero
  }
  return SoftExtended::fromBits(static_cast<std::uint16_t>(sign | (e + kBias)), kept);
}

}  // namespace

unsigned& SoftFlags::raised() {
  thread_local unsigned flags = 0;
  return flags;
}

SoftExtended SoftExtended::generalDifference(SoftExtended a, SoftExtended b) {
  if (a.isNan() || b.isNan()) {
    return propagateNan(a, b);  // the NaN keeps its sign
  }
  return generalSum(a, -b);
}

SoftExtended SoftExtended::generalSum(SoftExtended a, SoftExtended b) {
  if (a.isNan() || b.isNan()) {
    return propagateNan(a, b);
  }
  a = canonical(a);
  b = canonical(b);
  if (a.isInfinite() || b.isInfinite()) {
    if (a.isInfinite() && b.isInfinite() && a.negative() != b.negative()) {
      raise(SoftFlags::kInvalid);
      return kIndefinite;
    }
    return a.isInfinite() ? a : b;
  }
  if (isZero(a) || isZero(b)) {
    if (isZero(a) && isZero(b)) {
      return zero(a.negative() && b.negative());  // -0 only from two of them
    }
    return isZero(a) ? b : a;
  }
  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
    std::swap(x, y);  // x the larger in magnitude
  }
  // Room above for a carry, 62 guard bits below, and a sticky bit.
  const Wide big = Wide{x.significand} << 62;
  Wide small = Wide{y.significand} << 62;
  const int shift = x.exponent - y.exponent;
  if (shift >= 127) {
    small = 1;
  } else if (shift > 0) {
    const Wide lost = small & ((Wide{1} << shift) - 1);
    small = (small >> shift) | (lost != 0 ? 1 : 0);
  }
  const int low = x.exponent - 63 - 62;
  if (x.negative == y.negative) {
    return roundPack(x.negative, low, big + small);
  }
  const Wide difference = big - small;
  if (difference == 0) {
    return {};  // x - x is +0
  }
  return roundPack(x.negative, low, difference);
}

SoftExtended SoftExtended::generalProduct(SoftExtended a, SoftExtended b) {
  const bool negative = a.negative() != b.negative();
  if (a.isNan() || b.isNan()) {
    return propagateNan(a, b);
  }
  if (a.isInfinite() || b.isInfinite()) {
    if (isZero(a) || isZero(b)) {
      raise(SoftFlags::kInvalid);
      return kIndefinite;
    }
    return infinity(negative);
  }
  if (isZero(a) || isZero(b)) {
    return zero(negative);
  }
  const Unpacked x = unpack(canonical(a));
  const Unpacked y = unpack(canonical(b));
  return roundPack(negative, x.exponent + y.exponent - 126, Wide{x.significand} * y.significand);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  const bool negative = a.negative() != b.negative();
  if (a.isNan() || b.isNan()) {
    return propagateNan(a, b);
  }
  if (a.isInfinite()) {
    if (b.isInfinite()) {
      raise(SoftFlags::kInvalid);
      return kIndefinite;
    }
    return infinity(negative);
  }
  if (b.isInfinite()) {
    return zero(negative);
  }
  if (isZero(b)) {
    if (isZero(a)) {
      raise(SoftFlags::kInvalid);
      return kIndefinite;
    }
    raise(SoftFlags::kDivisionByZero);
    return infinity(negative);
  }
  if (isZero(a)) {
    return zero(negative);
  }
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  // Two rounds of long division give the quotient's 65 bits and 64 more.
  const Wide numerator = Wide{x.significand} << 64;
  const Wide first = numerator / y.significand;
  const Wide remainder = numerator % y.significand;
  const Wide second = (remainder << 64) / y.significand;
  const bool exact = (remainder << 64) % y.significand == 0;
  const Wide sig = (first << 62) | (second >> 2) | ((second & 3) != 0 || !exact ? 1 : 0);
  return roundPack(negative, x.exponent - y.exponent - 64 - 62, sig);
}

bool operator==(SoftExtended a, SoftExtended b) {
  if (a.isNan() || b.isNan()) {
    return false;
  }
  if (isZero(a) && isZero(b)) {
    return true;
  }
  return a.signAndExponent() == b.signAndExponent() && a.significand() == b.significand();
}

bool operator<(SoftExtended a, SoftExtended b) {
  if (a.isNan() || b.isNan() || (isZero(a) && isZero(b))) {
    return false;
  }
  if (a.negative() != b.negative()) {
    return a.negative();
  }
  // The same sign: magnitudes in order of exponent, then significand.
  const auto magnitude = [](SoftExtended x) {
    return (Wide{static_cast<std::uint16_t>(x.signAndExponent() & 0x7FFF)} << 64) | x.significand();
  };
  return a.negative() ? magnitude(b) < magnitude(a) : magnitude(a) < magnitude(b);
}

SoftExtended SoftExtended::floor() const {
  if (!isFinite() || isZero(*this)) {
    return *this;
  }
  const Unpacked x = unpack(*this);
  if (x.exponent >= 63) {
    return *this;  // integral already
  }
  if (x.exponent < 0) {
    return x.negative ? fromInt64(-1) : zero(false);
  }
  const int fractionBits = 63 - x.exponent;
  const std::uint64_t whole = x.significand >> fractionBits;
  const bool fraction = (x.significand & ((std::uint64_t{1} << fractionBits) - 1)) != 0;
  const auto integral = static_cast<std::int64_t>(whole);
  return fromInt64(x.negative ? -(integral + (fraction ? 1 : 0)) : integral);
}

std::int64_t SoftExtended::nearestInteger() const {
  if (isZero(*this) || !isFinite()) {
    return 0;
  }
  const Unpacked x = unpack(*this);
  if (x.exponent >= 63) {
    return x.negative ? INT64_MIN : INT64_MAX;
  }
  if (x.exponent < -1) {
    return 0;  // below one half
  }
  const int fractionBits = 63 - x.exponent;
  const Wide scaled = Wide{x.significand} << 1;  // one more bit: the half
  const auto whole = static_cast<std::uint64_t>(scaled >> (fractionBits + 1));
  const Wide rest = scaled & ((Wide{1} << (fractionBits + 1)) - 1);
  const Wide half = Wide{1} << fractionBits;
  std::uint64_t rounded = whole;
  if (rest > half || (rest == half && (whole & 1) != 0)) {
    ++rounded;
  }
  return x.negative ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded);
}

SoftExtended SoftExtended::sqrt() const {
  if (isNan()) {
    return propagateNan(*this, *this);
  }
  if (isZero(*this)) {
    return *this;  // the root of -0 is -0
  }
  if (negative()) {
    raise(SoftFlags::kInvalid);
    return kIndefinite;
  }
  if (isInfinite()) {
    return *this;
  }
  const Unpacked x = unpack(canonical(*this));
  // sig x 2^(e - 63) with e - 63 made even, as m x 2^(2k): the root is
  // sqrt(m) x 2^k, with m shifted up so that its root has 65 bits and more.
  int e = x.exponent - 63;
  Wide m = Wide{x.significand};
  if ((e & 1) != 0) {
    m <<= 1;
    --e;
  }
  m <<= 62;  // 126 or 127 bits: a root of 63 or 64 bits...
  e -= 62;
  // ...and the remainder, bit by bit.
  Wide root = 0;
  Wide remainder = 0;
  for (int i = 126; i >= 0; i -= 2) {
    remainder = (remainder << 2) | ((m >> i) & 3);
    const Wide trial = (root << 2) | 1;
    root <<= 1;
    if (remainder >= trial) {
      remainder -= trial;
      root |= 1;
    }
  }
  // Two guard bits from one more round of the same, then the sticky bit.
  Wide sig = root;
  for (int extra = 0; extra < 2; ++extra) {
    remainder <<= 2;
    const Wide trial = (sig << 2) | 1;
    sig <<= 1;
    if (remainder >= trial) {
      remainder -= trial;
      sig |= 1;
    }
  }
  sig = (sig << 1) | (remainder != 0 ? 1 : 0);
  return roundPack(false, e / 2 - 3, sig);
}

std::int64_t SoftExtended::truncated() const {
  if (isZero(*this) || !isFinite()) {
    return 0;
  }
  const Unpacked x = unpack(*this);
  if (x.exponent >= 63) {
    return x.negative ? INT64_MIN : INT64_MAX;
  }
  if (x.exponent < 0) {
    return 0;
  }
  const auto whole = static_cast<std::int64_t>(x.significand >> (63 - x.exponent));
  return x.negative ? -whole : whole;
}

// precision counts the significand's bits with the hidden one (24 single,
// 53 double); the exponent field has exponentBits bits.
std::uint64_t SoftExtended::narrowedBits(int precision, int exponentBits) const {
  const int fractionBits = precision - 1;
  const std::uint64_t sign = negative() ? std::uint64_t{1} << (fractionBits + exponentBits) : 0;
  const std::uint64_t allOnesExponent = ((std::uint64_t{1} << exponentBits) - 1) << fractionBits;
  if (isNan()) {  // quieted, the payload's top bits kept; a signalling one is invalid
    if ((significand_ & kQuietBit) == 0) {
      raise(SoftFlags::kInvalid);
    }
    return sign | allOnesExponent | (std::uint64_t{1} << (fractionBits - 1)) |
           ((significand_ << 1) >> (64 - fractionBits));
  }
  if (isInfinite()) {
    return sign | allOnesExponent;
  }
  if (isZero(*this)) {
    return sign;
  }
  const int bias = (1 << (exponentBits - 1)) - 1;
  const int smallestExponent = 1 - bias;
  const Unpacked x = unpack(canonical(*this));
  // All the bits at the format's normal exponents, fewer in its denormals.
  const int keep = x.exponent >= smallestExponent ? precision : precision - (smallestExponent - x.exponent);
  if (keep < 0) {
    return sign;  // below half the smallest denormal
  }
  const int drop = 64 - keep;
  std::uint64_t kept = drop >= 64 ? 0 : x.significand >> drop;
  const std::uint64_t rest = drop >= 64 ? x.significand : x.significand & ((std::uint64_t{1} << drop) - 1);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) {
    ++kept;
  }
  if (x.exponent < smallestExponent) {
    return sign | kept;  // a denormal, or the smallest normal when rounding carried into it
  }
  int exponent = x.exponent;
  if (kept == (std::uint64_t{1} << precision)) {
    kept >>= 1;
    ++exponent;
  }
  if (exponent > bias) {
    raise(SoftFlags::kOverflow);
    return sign | allOnesExponent;
  }
  return sign | (static_cast<std::uint64_t>(exponent + bias) << fractionBits) |
         (kept & ((std::uint64_t{1} << fractionBits) - 1));
}

SoftExtended::operator float() const {
  return bitCast<float>(static_cast<std::uint32_t>(narrowedBits(24, 8)));
}

void SoftExtended::raiseInvalid() {
  raise(SoftFlags::kInvalid);
}

SoftExtended::operator double() const {
  return bitCast<double>(narrowedBits(53, 11));
}

}  // namespace attractor::services
