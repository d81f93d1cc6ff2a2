#pragma once
// Operations of the software extended type with their operands drawn from a
// fixed random sequence, their outcomes (result bits and fault flags), and a
// digest of many outcomes. The same seed gives the same operands on every
// processor, so digests recorded from the x87 check the type where no x87
// exists.
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "services/reals/SoftExtended.h"

namespace attractor::testing {

using services::SoftExtended;

enum class SoftOp : std::uint8_t {
  add,
  subtract,
  multiply,
  divide,
  squareRoot,
  toDouble,
  toFloat,
  nearestInteger,
  floor,
  fromDouble,
  fromInt64,
  fromFloat,
  less,
};

inline constexpr SoftOp kSoftOps[] = {SoftOp::add,        SoftOp::subtract,   SoftOp::multiply,  SoftOp::divide,
                                      SoftOp::squareRoot, SoftOp::toDouble,   SoftOp::toFloat,   SoftOp::nearestInteger,
                                      SoftOp::floor,      SoftOp::fromDouble, SoftOp::fromInt64, SoftOp::fromFloat,
                                      SoftOp::less};

std::string_view nameOf(SoftOp op);
// For the test's messages.
inline void PrintTo(SoftOp op, std::ostream* out) {
  *out << nameOf(op);
}

// What an operation takes: one or two extended numbers, or 64 raw bits for
// the conversions into the type.
struct SoftOperands {
  SoftExtended a;
  SoftExtended b;
  std::uint64_t raw = 0;
};

// An operation's result as bits (an extended number's sign and exponent in
// high, its significand in low; a narrower result in low alone) and the
// fault flags it raised, in SoftFlags' terms.
struct SoftOutcome {
  std::uint16_t high = 0;
  std::uint64_t low = 0;
  unsigned flags = 0;
  friend bool operator==(const SoftOutcome&, const SoftOutcome&) = default;
};

SoftOutcome inSoftware(SoftOp op, const SoftOperands& operands);

std::string show(SoftExtended x);
std::string show(const SoftOutcome& outcome);
std::string show(SoftOp op, const SoftOperands& operands);

// Operands from every class: normals over the whole range and near its
// ends, denormals, pseudo-denormals, zeros, infinities, quiet and
// signalling NaNs, the encodings the x87 refuses, and partners that make
// sums cancel, products overflow, quotients underflow and results fall on
// ties. Besides random significands, patterned ones (runs of ones and
// zeros, single bits), whose exact results put long runs of zeros or ones
// just below the rounding place, and patterned exponents (next to the ends
// of the range, to one and to the powers of two). The integer roundings get numbers mostly
// below 2^62.
class SoftOperandSource {
 public:
  explicit SoftOperandSource(std::uint64_t seed) : random_(seed) {}
  SoftOperands next(SoftOp op);

 private:
  // From the generator's raw output only, so that every standard library
  // draws the same numbers.
  int pick(int low, int high) { return low + static_cast<int>(random_() % static_cast<std::uint64_t>(high - low + 1)); }
  std::uint64_t bits() { return random_(); }
  std::uint64_t significand() { return bits() | (std::uint64_t{1} << 63); }
  std::uint64_t shortSignificand();
  std::uint64_t patternedSignificand();
  int patternedExponent();
  SoftExtended invalidEncoding();
  SoftExtended any();
  SoftExtended anyBelowTwoToThe62();
  SoftExtended anyShort();
  std::pair<SoftExtended, SoftExtended> pair();

  std::mt19937_64 random_;
};

// FNV-1a over each outcome's bytes, in a fixed order.
class SoftDigest {
 public:
  void add(const SoftOutcome& outcome);
  [[nodiscard]] std::uint64_t value() const { return hash_; }

 private:
  void addByte(std::uint64_t byte) { hash_ = (hash_ ^ (byte & 0xFF)) * 0x100000001B3ULL; }
  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

// The seed of an operation's sequence.
std::uint64_t seedOf(SoftOp op);

// The digests kept in the repository: for an operation's name and a count
// of operands, the digest of the x87's outcomes for the first that many.
using RecordedDigests = std::map<std::pair<std::string, int>, std::uint64_t>;
RecordedDigests readRecordedDigests(const std::string& path);

}  // namespace attractor::testing
