/*
 * Supplies the operands, the software results and the digests for testing the software extended
 * type against the x87. A SoftOperandSource seeded by seedOf draws operands weighted towards
 * awkward cases, inSoftware computes the outcome, and SoftDigest folds outcomes into one number
 * that can be compared with those readRecordedDigests loads. The sequence of draws is part of the
 * contract: adding, dropping or reordering one changes every operand after it and so the recorded
 * digests.
 */
#include "tests/support/SoftVectors.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace attractor::testing {

namespace {

using services::SoftFlags;

// The exponent field must lie in 0 to 0x7FFF, as a larger one would spill into the sign bit. The
// significand is taken as it is, so refused encodings can be built too.
SoftExtended make(bool negative, int biased, std::uint64_t sig) {
  return SoftExtended::fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), sig);
}

// The argument is computed before the body runs, so the flags read here include those of the
// operation.
SoftOutcome ofNumber(SoftExtended x) {
  return {x.signAndExponent(), x.significand(), SoftFlags::raised()};
}

}  // namespace

// The recorded file uses these names as keys and is read word by word, so a name must not contain
// a space.
std::string_view nameOf(SoftOp op) {
  switch (op) {
    case SoftOp::add:
      return "add";
    case SoftOp::subtract:
      return "subtract";
    case SoftOp::multiply:
      return "multiply";
    case SoftOp::divide:
      return "divide";
    case SoftOp::squareRoot:
      return "squareRoot";
    case SoftOp::toDouble:
      return "toDouble";
    case SoftOp::toFloat:
      return "toFloat";
    case SoftOp::nearestInteger:
      return "nearestInteger";
    case SoftOp::floor:
      return "floor";
    case SoftOp::fromDouble:
      return "fromDouble";
    case SoftOp::fromInt64:
      return "fromInt64";
    case SoftOp::fromFloat:
      return "fromFloat";
    case SoftOp::less:
      return "less";
  }
  return "?";
}

// Each operation has a sequence of its own, tied to its place in the enumeration: reordering
// SoftOp changes the operands and makes the recorded digests useless.
std::uint64_t seedOf(SoftOp op) {
  return 20261223 + static_cast<std::uint64_t>(op);
}

SoftOutcome inSoftware(SoftOp op, const SoftOperands& operands) {
  const SoftExtended a = operands.a;
  const SoftExtended b = operands.b;
  // The flags are shared and accumulate, so they are cleared before each operation, as the x87's
  // are on the other side.
  SoftFlags::raised() = 0;
  switch (op) {
    case SoftOp::add:
      return ofNumber(a + b);
    case SoftOp::subtract:
      return ofNumber(a - b);
    case SoftOp::multiply:
      return ofNumber(a * b);
    case SoftOp::divide:
      return ofNumber(a / b);
    case SoftOp::squareRoot:
      return ofNumber(a.sqrt());
    case SoftOp::toDouble: {
      const auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(a));
      return {0, bits, SoftFlags::raised()};
    }
    case SoftOp::toFloat: {
      const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(a));
      return {0, bits, SoftFlags::raised()};
    }
    case SoftOp::nearestInteger:
      return {0, static_cast<std::uint64_t>(a.nearestInteger()), SoftFlags::raised()};
    case SoftOp::floor:
      return ofNumber(a.floor());
    case SoftOp::fromDouble:
      return ofNumber(SoftExtended::fromDouble(std::bit_cast<double>(operands.raw)));
    case SoftOp::fromInt64:
      return ofNumber(SoftExtended::fromInt64(static_cast<std::int64_t>(operands.raw)));
    case SoftOp::fromFloat:
      return ofNumber(SoftExtended::fromFloat(std::bit_cast<float>(static_cast<std::uint32_t>(operands.raw))));
    case SoftOp::less: {
      const bool less = a < b;
      return {0, static_cast<std::uint64_t>(less), SoftFlags::raised()};
    }
  }
  return {};
}

std::string show(SoftExtended x) {
  char text[64];
  std::snprintf(text, sizeof text, "%04x:%016llx (%.6g)", x.signAndExponent(),
                static_cast<unsigned long long>(x.significand()), static_cast<double>(x));
  return text;
}

std::string show(const SoftOutcome& outcome) {
  char text[64];
  std::snprintf(text, sizeof text, "%04x:%016llx flags %u", outcome.high, static_cast<unsigned long long>(outcome.low),
                outcome.flags);
  return text;
}

std::string show(SoftOp op, const SoftOperands& operands) {
  std::string text(nameOf(op));
  // This test and the one below rely on the order of SoftOp: the conversions from raw bits stand
  // together, and the two-operand operations come first, up to divide.
  if (op >= SoftOp::fromDouble && op <= SoftOp::fromFloat) {
    char raw[24];
    std::snprintf(raw, sizeof raw, " %016llx", static_cast<unsigned long long>(operands.raw));
    return text + raw;
  }
  text += " " + show(operands.a);
  if (op <= SoftOp::divide || op == SoftOp::less) {
    text += " with " + show(operands.b);
  }
  return text;
}

// Every draw is a statement of its own: the order in which a call's
// arguments or an operator's operands are evaluated differs between
// compilers and processors, and the sequence must not.

std::uint64_t SoftOperandSource::shortSignificand() {
  const std::uint64_t sig = significand();
  // Clearing the low 30 to 62 bits leaves at most 34 at the top, so the product of two such
  // significands has at most 68 bits and often falls exactly on a tie.
  const int dropped = pick(30, 62);
  return sig & ~((std::uint64_t{1} << dropped) - 1);
}

// Builds runs of ones, single bits and their complements, where carries travel far. From 60 with
// length 8, the run is 0xF followed by fifteen zeros. The result can be zero and bit 63 may be
// either, so callers set or clear that bit themselves.
std::uint64_t SoftOperandSource::patternedSignificand() {
  const int kind = pick(0, 5);
  const int from = pick(0, 63);
  const int length = pick(1, 64);
  // Shifting a 64-bit number by 64 is undefined, hence the separate case for the full length.
  const std::uint64_t ones = length >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << length) - 1);
  const std::uint64_t run = ones << from;  // bits above 63 fall off
  const std::uint64_t bit = std::uint64_t{1} << pick(0, 63);
  switch (kind) {
    case 0:
      return run;
    case 1:
      return ~run;
    case 2:
      return bit;
    case 3:
      return ~bit;
    case 4:
      return run ^ bit;
    default:
      return ones >> pick(0, 63);  // ones at the bottom
  }
}

// Exponent fields where results change class: next to the ends of the
// range, next to one, and the powers of two between.
int SoftOperandSource::patternedExponent() {
  // Every branch stays within 1 to 0x7FFE, so callers need no clamp. The widest distance from one
  // is 8192 + 3 - 1 = 8194, which gives 8189 or 24577.
  const int near = pick(0, 3);
  switch (pick(0, 4)) {
    case 0:
      return 1 + near;
    case 1:
      return 0x7FFE - near;
    case 2:
      return 16383 - 2 + near;
    case 3:
      return (1 << pick(1, 14)) - 1 + near;
    default: {
      const int sign = pick(0, 1) != 0 ? 1 : -1;
      const int apart = (1 << pick(0, 13)) + near - 1;
      return 16383 + sign * apart;
    }
  }
}

// An exponent above zero with the integer bit clear: unnormals and
// pseudo-zeros, pseudo-infinities and pseudo-NaNs.
SoftExtended SoftOperandSource::invalidEncoding() {
  const bool negative = pick(0, 1) != 0;
  const int kind = pick(0, 3);
  const std::uint64_t fraction = (pick(0, 1) != 0 ? bits() : patternedSignificand()) & ~(std::uint64_t{1} << 63);
  switch (kind) {
    case 0:
      return make(negative, pick(1, 0x7FFE), fraction);
    case 1:
      return make(negative, pick(1, 0x7FFE), 0);
    case 2:
      return make(negative, 0x7FFF, 0);
    default:
      // The lowest bit keeps the fraction from being zero, which would make this the
      // pseudo-infinity of the case above.
      return make(negative, 0x7FFF, fraction | 1);
  }
}

// Draws one of twenty kinds: 0 to 4 and 16 to 18 are special encodings returned at once, 5 to 7
// choose a band of exponents, 8 to 12 choose the shape of the significand, and the rest are plain
// numbers.
SoftExtended SoftOperandSource::any() {
  const bool negative = pick(0, 1) != 0;
  const int kind = pick(0, 19);
  switch (kind) {
    case 0: {  // a denormal
      const std::uint64_t sig = bits();
      // Shifting by at least one clears bit 63, which would otherwise make it a pseudo-denormal.
      return make(negative, 0, sig >> pick(1, 63));
    }
    case 1:
      return make(negative, 0, 0);
    case 2:
      return make(negative, 0x7FFF, std::uint64_t{1} << 63);  // infinity
    case 3:
      return make(negative, 0x7FFF, (std::uint64_t{3} << 62) | (bits() >> 2));  // a quiet NaN
    case 4:
      // Bit 62 stays clear, which marks the NaN as signalling, and the lowest bit is set because a
      // zero fraction would mean infinity.
      return make(negative, 0x7FFF, (std::uint64_t{1} << 63) | ((bits() >> 2) | 1));  // a signalling NaN
    case 16:
      return invalidEncoding();
    case 17: {  // a pseudo-denormal
      const std::uint64_t sig = bits();
      return make(negative, 0, sig | (std::uint64_t{1} << 63));
    }
    case 18: {  // a patterned denormal
      const std::uint64_t sig = patternedSignificand();
      return make(negative, 0, sig & ~(std::uint64_t{1} << 63));
    }
    default:
      break;
  }
  int exponent = 0;
  if (kind == 5) {
    exponent = pick(0x7FFE - 70, 0x7FFE);  // near the top
  } else if (kind == 6) {
    exponent = pick(1, 70);  // near the bottom
  } else if (kind == 7) {
    exponent = pick(16383 - 70, 16383 + 70);  // near one
  } else {
    exponent = pick(1, 0x7FFE);
  }
  if (kind == 8) {
    return make(negative, exponent, shortSignificand());
  }
  if (kind >= 9 && kind <= 12) {
    if (kind >= 11) {
      // Replaces the exponent drawn above, but that draw still counts in the sequence and cannot
      // be skipped for these kinds.
      exponent = patternedExponent();
    }
    const std::uint64_t sig = patternedSignificand();
    return make(negative, exponent, sig | (std::uint64_t{1} << 63));
  }
  return make(negative, exponent, significand());
}

// Operands for rounding to an integer. Kinds 0 to 7 stay below 2^62 in size, while 8 and 9
// deliberately go beyond, to reach the faults and the edge of the 64-bit range.
SoftExtended SoftOperandSource::anyBelowTwoToThe62() {
  const bool negative = pick(0, 1) != 0;
  const int kind = pick(0, 9);
  if (kind == 8) {  // anything: NaNs, infinities, refused encodings, numbers too large
    return any();
  }
  if (kind == 9) {  // near 2^63, where the integers end
    const int exponent = pick(16383 + 61, 16383 + 64);
    const std::uint64_t sig = pick(0, 1) != 0 ? patternedSignificand() : bits();
    return make(negative, exponent, sig | (std::uint64_t{1} << 63));
  }
  if (kind == 0) {  // zero or a denormal
    if (pick(0, 1) != 0) {
      return make(negative, 0, 0);
    }
    const std::uint64_t sig = bits();
    return make(negative, 0, sig >> pick(1, 63));
  }
  if (kind == 1) {  // halves and ties of small integers
    const int exponent = pick(16383 - 2, 16383 + 20);
    const std::uint64_t sig = significand();
    const int dropped = pick(40, 62);
    // Keeps at most the top 24 bits, so that fractions of exactly one half are common: exponent
    // 16383 with only the top two bits set is 1.5, a tie.
    return make(negative, exponent, sig & ~((std::uint64_t{1} << dropped) - 1));
  }
  if (kind == 2) {  // below one
    const int exponent = pick(16383 - 80, 16383 - 1);
    return make(negative, exponent, significand());
  }
  const int exponent = pick(16383, 16383 + 61);
  const bool shortOne = pick(0, 1) != 0;
  return make(negative, exponent, shortOne ? shortSignificand() : significand());
}

SoftExtended SoftOperandSource::anyShort() {
  const bool negative = pick(0, 1) != 0;
  const int exponent = pick(1, 0x7FFE);
  return make(negative, exponent, shortSignificand());
}

// The first operand is drawn before the kind, even though kinds 3 and 4 discard it. Kinds 0 and 5
// pair it with an independent one.
std::pair<SoftExtended, SoftExtended> SoftOperandSource::pair() {
  const SoftExtended a = any();
  const int kind = pick(0, 5);
  if (kind == 1) {  // a near neighbour: sums that cancel, quotients near 1
    const int e = (a.signAndExponent() & 0x7FFF) + pick(-2, 2);
    const std::uint64_t sig = a.significand() + static_cast<std::uint64_t>(pick(-3, 3));
    const bool negative = pick(0, 1) != 0;
    // The clamp keeps the neighbour finite even where the first operand is an infinity or a NaN.
    // The integer bit is set only above exponent 0, so a denormal's neighbour may stay a denormal;
    // it also covers a significand that wrapped round to zero.
    return {a, make(negative, std::clamp(e, 0, 0x7FFE), sig | (e > 0 ? std::uint64_t{1} << 63 : 0))};
  }
  if (kind == 2) {  // exponents that add up past the top or below the bottom
    const int e = a.signAndExponent() & 0x7FFF;
    const bool high = pick(0, 1) != 0;
    const int other = high ? 32766 - e + 16383 + pick(-70, 70) : 16383 - e + pick(-16450, -16300);
    const bool negative = pick(0, 1) != 0;
    return {a, make(negative, std::clamp(other, 1, 0x7FFE), significand())};
  }
  if (kind == 4) {  // patterned significands whose results land near the bottom of the range, or the top
    const bool negative = pick(0, 1) != 0;
    const std::uint64_t sigA = patternedSignificand();
    const std::uint64_t sigB = patternedSignificand();
    const int e = pick(1, 0x7FFE);
    const bool high = pick(0, 1) != 0;
    // A product's exponent field is about e + other - 16383, so the high case aims within 3 of
    // 32766 and the low one at -66 to 2, among the denormals and just past them. For e = 20000 the
    // high case centres on 29149; for e = 100 it would need 49049, which is clamped to 32766.
    const int other = high ? 32766 - e + 16383 + pick(-3, 3) : 16383 - e + pick(-66, 2);
    return {make(negative, e, sigA | (std::uint64_t{1} << 63)),
            make(pick(0, 1) != 0, std::clamp(other, 1, 0x7FFE), sigB | (std::uint64_t{1} << 63))};
  }
  if (kind == 3) {  // ties: short significands whose exact results need just one more bit
    const SoftExtended first = anyShort();
    return {first, anyShort()};
  }
  return {a, any()};
}

SoftOperands SoftOperandSource::next(SoftOp op) {
  switch (op) {
    case SoftOp::add:
    case SoftOp::subtract:
    case SoftOp::multiply:
    case SoftOp::divide:
    case SoftOp::less: {
      const auto [a, b] = pair();
      return {a, b, 0};
    }
    case SoftOp::nearestInteger:
    case SoftOp::floor:
      return {anyBelowTwoToThe62(), {}, 0};
    case SoftOp::fromDouble:
    case SoftOp::fromInt64:
      return {{}, {}, bits()};
    case SoftOp::fromFloat: {  // NaNs and denormals often, signalling ones among them
      const std::uint64_t raw = bits();
      const int kind = pick(0, 3);
      // A quarter of the draws get exponent 0xFF, which means NaNs and infinities, and a quarter
      // get 0, which means denormals and zeros. The mask below clears the old exponent and
      // everything above 32 bits.
      const std::uint64_t exponent = kind == 0 ? 0xFF : kind == 1 ? 0 : (raw >> 23) & 0xFF;
      return {{}, {}, (raw & 0x807FFFFF) | (exponent << 23)};
    }
    default:
      return {any(), {}, 0};
  }
}

// Takes the outcome apart with shifts, lowest byte first, so that the digest does not depend on
// the machine's byte order or on padding in the struct. The order of the fields is fixed by the
// recorded digests.
void SoftDigest::add(const SoftOutcome& outcome) {
  addByte(outcome.high);
  addByte(outcome.high >> 8U);
  for (int shift = 0; shift < 64; shift += 8) {
    addByte(outcome.low >> shift);
  }
  addByte(outcome.flags);
}

// Blank lines and those starting with # are skipped; any other line must give a name, a decimal
// count and a hexadecimal digest, or it throws. A repeated name and count replaces the earlier
// digest, and a file of comments alone gives an empty map.
RecordedDigests readRecordedDigests(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  RecordedDigests digests;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    std::string name;
    int count = 0;
    std::uint64_t digest = 0;
    if (!(fields >> name >> count >> std::hex >> digest)) {
      throw std::runtime_error(path + ": cannot read the line '" + line + "'");
    }
    digests[{name, count}] = digest;
  }
  return digests;
}

}  // namespace attractor::testing
