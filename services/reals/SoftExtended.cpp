#include "services/reals/SoftExtended.h"

#include <bit>
#include <cstring>
#include <utility>

namespace attractor::services {

namespace {

constexpr int kBias = 16383;
constexpr int kMinExponent = 1 - kBias;  // of the smallest normal number
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

// The x87's default NaN, "real indefinite": negative, quiet, no payload.
constexpr SoftExtended kIndefinite = SoftExtended::fromBits(0xFFFF, kIntegerBit | kQuietBit);

void raise(unsigned flag) {
  SoftFlags::raised() |= flag;
}

SoftExtended invalid() {
  raise(SoftFlags::kInvalid);
  return kIndefinite;
}

SoftExtended infinity(bool negative) {
  return SoftExtended::fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | 0x7FFF), kIntegerBit);
}

SoftExtended zero(bool negative) {
  return SoftExtended::fromBits(negative ? 0x8000 : 0, 0);
}

// A finite nonzero number as significand x 2^(exponent - 63), the
// significand's top bit set: exponent is that of the leading bit.
struct Unpacked {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

// x a finite nonzero number (not an invalid encoding): the significand is
// not zero.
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

SoftExtended quieted(SoftExtended x) {
  return SoftExtended::fromBits(x.signAndExponent(), x.significand() | kQuietBit);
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
  if (a.isNan() && b.isNan()) {
    if (signallingA != signallingB) {
      return quieted(signallingA ? b : a);
    }
    if (a.significand() != b.significand()) {
      return quieted(a.significand() > b.significand() ? a : b);
    }
    return quieted(a.negative() ? b : a);  // the same significand: the positive one
  }
  return quieted(a.isNan() ? a : b);
}

// A pseudo-denormal (exponent field 0 with the integer bit set) stands for
// the same number at exponent field 1, where the x87 puts its results.
SoftExtended canonical(SoftExtended x) {
  if ((x.signAndExponent() & 0x7FFF) == 0 && (x.significand() & kIntegerBit) != 0) {
    return SoftExtended::fromBits(static_cast<std::uint16_t>(x.signAndExponent() | 1), x.significand());
  }
  return x;
}

}  // namespace

unsigned& SoftFlags::raised() {
  thread_local unsigned flags = 0;
  return flags;
}

// value = sig x 2^lowExponent, sig nonzero.
SoftExtended SoftExtended::normalizeRoundPack(bool negative, int lowExponent, Uint128 sig) {
  const int lead = leadingZeros(sig);
  return roundPack(negative, lowExponent + 127 - lead, shiftLeft(sig, lead));
}

SoftExtended SoftExtended::slowSum(std::uint16_t signExponentA, std::uint64_t significandA, std::uint16_t signExponentB,
                                   std::uint64_t significandB) {
  return generalSum(fromBits(signExponentA, significandA), fromBits(signExponentB, significandB));
}

SoftExtended SoftExtended::slowDifference(std::uint16_t signExponentA, std::uint64_t significandA,
                                          std::uint16_t signExponentB, std::uint64_t significandB) {
  return generalDifference(fromBits(signExponentA, significandA), fromBits(signExponentB, significandB));
}

SoftExtended SoftExtended::slowProduct(std::uint16_t signExponentA, std::uint64_t significandA,
                                       std::uint16_t signExponentB, std::uint64_t significandB) {
  return generalProduct(fromBits(signExponentA, significandA), fromBits(signExponentB, significandB));
}

bool SoftExtended::slowLess(std::uint16_t signExponentA, std::uint64_t significandA, std::uint16_t signExponentB,
                            std::uint64_t significandB) {
  return generalLess(fromBits(signExponentA, significandA), fromBits(signExponentB, significandB));
}

std::int64_t SoftExtended::slowNearestInteger(std::uint16_t signExponent, std::uint64_t significand) {
  return fromBits(signExponent, significand).generalNearestInteger();
}

SoftExtended SoftExtended::generalDifference(SoftExtended a, SoftExtended b) {
  if (a.isInvalidEncoding() || b.isInvalidEncoding()) {
    return invalid();
  }
  if (a.isNan() || b.isNan()) {
    return propagateNan(a, b);  // the NaN keeps its sign
  }
  return generalSum(a, -b);
}

SoftExtended SoftExtended::generalSum(SoftExtended a, SoftExtended b) {
  if (a.isInvalidEncoding() || b.isInvalidEncoding()) {
    return invalid();
  }
  if (a.isNan() || b.isNan()) {
    return propagateNan(a, b);
  }
  a = canonical(a);
  b = canonical(b);
  if (a.isInfinite() || b.isInfinite()) {
    if (a.isInfinite() && b.isInfinite() && a.negative() != b.negative()) {
      return invalid();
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
  const Uint128 big{x.significand >> 2, x.significand << 62};
  const Uint128 small = shiftRightSticky(Uint128{y.significand >> 2, y.significand << 62}, x.exponent - y.exponent);
  const int low = x.exponent - 63 - 62;
  if (x.negative == y.negative) {
    return normalizeRoundPack(x.negative, low, big + small);
  }
  const Uint128 difference = big - small;
  if (isZero(difference)) {
    return {};  // x - x is +0
  }
  return normalizeRoundPack(x.negative, low, difference);
}

SoftExtended SoftExtended::generalProduct(SoftExtended a, SoftExtended b) {
  const bool negative = a.negative() != b.negative();
  if (a.isInvalidEncoding() || b.isInvalidEncoding()) {
    return invalid();
  }
  if (a.isNan() || b.isNan()) {
    return propagateNan(a, b);
  }
  if (a.isInfinite() || b.isInfinite()) {
    if (isZero(a) || isZero(b)) {
      return invalid();
    }
    return infinity(negative);
  }
  if (isZero(a) || isZero(b)) {
    return zero(negative);
  }
  const Unpacked x = unpack(canonical(a));
  const Unpacked y = unpack(canonical(b));
  return normalizeRoundPack(negative, x.exponent + y.exponent - 126, multiply(x.significand, y.significand));
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  const bool negative = a.negative() != b.negative();
  if (a.isInvalidEncoding() || b.isInvalidEncoding()) {
    return invalid();
  }
  if (a.isNan() || b.isNan()) {
    return propagateNan(a, b);
  }
  if (a.isInfinite()) {
    if (b.isInfinite()) {
      return invalid();
    }
    return infinity(negative);
  }
  if (b.isInfinite()) {
    return zero(negative);
  }
  if (isZero(b)) {
    if (isZero(a)) {
      return invalid();
    }
    raise(SoftFlags::kDivisionByZero);
    return infinity(negative);
  }
  if (isZero(a)) {
    return zero(negative);
  }
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  // Two rounds of long division give the quotient's 65 bits and 64 more:
  // its top bit (the significands' quotient is below 2), then 64 bits from
  // what is left, then 64 more.
  const std::uint64_t top = x.significand >= y.significand ? 1 : 0;
  const Division first = divide(Uint128{x.significand - top * y.significand, 0}, y.significand);
  const Division second = divide(Uint128{first.remainder, 0}, y.significand);
  const bool inexact = (second.quotient & 3) != 0 || second.remainder != 0;
  const Uint128 sig =
      shiftLeft(Uint128{top, first.quotient}, 62) | Uint128{0, (second.quotient >> 2) | (inexact ? 1U : 0U)};
  return SoftExtended::normalizeRoundPack(negative, x.exponent - y.exponent - 64 - 62, sig);
}

bool operator==(SoftExtended a, SoftExtended b) {
  if (a.isInvalidEncoding() || b.isInvalidEncoding() || isSignalling(a) || isSignalling(b)) {
    raise(SoftFlags::kInvalid);
    return false;
  }
  if (a.isNan() || b.isNan()) {
    return false;
  }
  if (isZero(a) && isZero(b)) {
    return true;
  }
  a = canonical(a);
  b = canonical(b);
  return a.signAndExponent() == b.signAndExponent() && a.significand() == b.significand();
}

bool SoftExtended::generalLess(SoftExtended a, SoftExtended b) {
  if (a.isInvalidEncoding() || b.isInvalidEncoding() || a.isNan() || b.isNan()) {
    raise(SoftFlags::kInvalid);
    return false;
  }
  if (isZero(a) && isZero(b)) {
    return false;
  }
  a = canonical(a);
  b = canonical(b);
  if (a.negative() != b.negative()) {
    return a.negative();
  }
  // The same sign: magnitudes in order of exponent, then significand.
  const auto magnitude = [](SoftExtended x) {
    return Uint128{static_cast<std::uint16_t>(x.signAndExponent() & 0x7FFF), x.significand()};
  };
  return a.negative() ? magnitude(b) < magnitude(a) : magnitude(a) < magnitude(b);
}

SoftExtended SoftExtended::floor() const {
  if (isInvalidEncoding()) {
    return invalid();
  }
  if (isNan()) {
    return propagateNan(*this, *this);
  }
  if (isInfinite() || isZero(*this)) {
    return *this;
  }
  const Unpacked x = unpack(*this);
  if (x.exponent >= 63) {
    return *this;  // integral already
  }
  if (x.exponent < 0) {
    return x.negative ? fromInt64(-1) : zero(false);
  }
  // The magnitude of the result, below 2^63 or 2^63 itself: unsigned.
  const int fractionBits = 63 - x.exponent;
  const std::uint64_t whole = x.significand >> fractionBits;
  const bool fraction = (x.significand & ((std::uint64_t{1} << fractionBits) - 1)) != 0;
  return fromMagnitude(x.negative, whole + static_cast<std::uint64_t>(x.negative && fraction));
}

namespace {

// The x87's answer when a real does not fit the 64-bit integer it is
// stored to: the integer indefinite, with the invalid fault.
std::int64_t integerIndefinite() {
  raise(SoftFlags::kInvalid);
  return INT64_MIN;
}

// A magnitude with its sign as a 64-bit integer, where it fits.
std::int64_t signedInteger(bool negative, Uint128 magnitude) {
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  if (magnitude.high != 0 || magnitude.low > kLimit || (magnitude.low == kLimit && !negative)) {
    return integerIndefinite();
  }
  return negative ? static_cast<std::int64_t>(~magnitude.low + 1) : static_cast<std::int64_t>(magnitude.low);
}

}  // namespace

std::int64_t SoftExtended::generalNearestInteger() const {
  if (!isFinite() || isInvalidEncoding()) {
    return integerIndefinite();
  }
  if (isZero(*this)) {
    return 0;
  }
  const Unpacked x = unpack(*this);
  if (x.exponent >= 64) {
    return integerIndefinite();
  }
  // The significand's bit 0 is worth 2^(exponent - 63): the fraction has 63 - exponent bits.
  const Uint128 sig{0, x.significand};
  const Uint128 whole = x.exponent == 63 ? sig : roundedShift(sig, 63 - x.exponent);
  return signedInteger(x.negative, whole);
}

std::int64_t SoftExtended::truncated() const {
  if (!isFinite() || isInvalidEncoding()) {
    return integerIndefinite();
  }
  if (isZero(*this)) {
    return 0;
  }
  const Unpacked x = unpack(*this);
  if (x.exponent >= 64) {
    return integerIndefinite();
  }
  return signedInteger(x.negative, shiftRight(Uint128{0, x.significand}, 63 - x.exponent));
}

SoftExtended SoftExtended::sqrt() const {
  if (isInvalidEncoding()) {
    return invalid();
  }
  if (isNan()) {
    return propagateNan(*this, *this);
  }
  if (isZero(*this)) {
    return *this;  // the root of -0 is -0
  }
  if (negative()) {
    return invalid();
  }
  if (isInfinite()) {
    return *this;
  }
  const Unpacked x = unpack(canonical(*this));
  // sig x 2^(e - 63) with e - 63 made even, as m x 2^(2k): the root is
  // sqrt(m) x 2^k, with m shifted up so that its root has 65 bits and more.
  int e = x.exponent - 63;
  Uint128 m{0, x.significand};
  if ((e & 1) != 0) {
    m = shiftLeft(m, 1);
    --e;
  }
  m = shiftLeft(m, 62);  // 126 or 127 bits: a root of 63 or 64 bits...
  e -= 62;
  // ...and the remainder, bit by bit.
  Uint128 root;
  Uint128 remainder;
  // One bit of the root: the trial subtrahend 4 root + 1 against the remainder.
  const auto nextBit = [&remainder](Uint128& r) {
    const Uint128 trial = shiftLeft(r, 2) | Uint128{0, 1};
    r = shiftLeft(r, 1);
    if (!(remainder < trial)) {
      remainder = remainder - trial;
      r = r | Uint128{0, 1};
    }
  };
  for (int i = 126; i >= 0; i -= 2) {
    remainder = shiftLeft(remainder, 2) | Uint128{0, shiftRight(m, i).low & 3};
    nextBit(root);
  }
  // Two guard bits from one more round of the same, then the sticky bit.
  Uint128 sig = root;
  for (int extra = 0; extra < 2; ++extra) {
    remainder = shiftLeft(remainder, 2);
    nextBit(sig);
  }
  sig = shiftLeft(sig, 1) | Uint128{0, isZero(remainder) ? 0U : 1U};
  return normalizeRoundPack(false, e / 2 - 3, sig);
}

// The IEEE interchange bits of this number in a format of Precision bits
// (with the hidden one) and ExponentBits of exponent, rounded to nearest.
template <int Precision, int ExponentBits>
std::uint64_t SoftExtended::narrowedBits() const {
  constexpr int kFractionBits = Precision - 1;
  constexpr int kFormatBias = (1 << (ExponentBits - 1)) - 1;
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << kFractionBits) - 1;
  constexpr std::uint64_t kAllOnesExponent = ((std::uint64_t{1} << ExponentBits) - 1) << kFractionBits;
  constexpr std::uint64_t kQuiet = std::uint64_t{1} << (kFractionBits - 1);
  if (isInvalidEncoding()) {
    raise(SoftFlags::kInvalid);
    return (std::uint64_t{1} << (kFractionBits + ExponentBits)) | kAllOnesExponent | kQuiet;  // the default NaN
  }
  const std::uint64_t sign = negative() ? std::uint64_t{1} << (kFractionBits + ExponentBits) : 0;
  if (isNan()) {  // quieted, the payload's top bits kept; a signalling one is invalid
    if ((significand_ & kQuietBit) == 0) {
      raise(SoftFlags::kInvalid);
    }
    return sign | kAllOnesExponent | kQuiet | ((significand_ << 1) >> (64 - kFractionBits));
  }
  if (isInfinite()) {
    return sign | kAllOnesExponent;
  }
  if (isZero(*this)) {
    return sign;
  }
  const Unpacked x = unpack(canonical(*this));
  const Rounded r = roundToFormat<Precision, 1 - kFormatBias, kFormatBias>(x.exponent, Uint128{x.significand, 0});
  if (r.overflow) {
    raise(SoftFlags::kOverflow);
    return sign | kAllOnesExponent;
  }
  const bool normal = (r.significand >> kFractionBits) != 0;
  const std::uint64_t biased = normal ? static_cast<std::uint64_t>(r.exponent + kFormatBias) : 0;
  return sign | (biased << kFractionBits) | (r.significand & kFraction);
}

SoftExtended::operator float() const {
  return bitCast<float>(static_cast<std::uint32_t>(narrowedBits<24, 8>()));
}

SoftExtended::operator double() const {
  return bitCast<double>(narrowedBits<53, 11>());
}

void SoftExtended::raiseInvalid() {
  raise(SoftFlags::kInvalid);
}

void SoftExtended::raiseOverflow() {
  raise(SoftFlags::kOverflow);
}

}  // namespace attractor::services
