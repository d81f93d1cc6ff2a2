// The software extended type against the x87: for every operation and
// conversion, ten million operands drawn to cover every class of number
// must give the x87's bits and fault flags. Where the x87 is at hand each
// outcome is compared with it; everywhere the digests of the outcomes are
// compared with the ones recorded from it (tests/data). A table of the
// hardest cases is written out.
#include <gtest/gtest.h>

#include <limits>

#include "tests/support/BuildPaths.h"
#include "tests/support/FpuOutcomes.h"
#include "tests/support/SoftVectors.h"

namespace attractor::testing {
namespace {

using Soft = SoftExtended;
using services::SoftFlags;

// Ten million an operation; a million under the sanitisers and under Wine,
// which make every operation many times slower.
#if defined(ATTRACTOR_SANITIZED)
constexpr int kOperands = 1'000'000;
#else
// The loop below compares digests at exactly two counts, 1,000,000 and 10,000,000. A smaller run
// reaches just the first, and a count below a million would compare no digest.
constexpr int kOperands = 10'000'000;
#endif

// One case an operation, so that the operations run side by side.
class SoftExtendedVectors : public ::testing::TestWithParam<SoftOp> {};

// Each outcome of the software type goes into one running digest, which is compared with the
// recorded value at the checkpoints. With an x87 present, every operand pair is also run on it, so
// a difference can be traced to its operands and not just to a digest.
TEST_P(SoftExtendedVectors, TenMillionOperandsAsTheX87GivesThem) {
  const SoftOp op = GetParam();
  const RecordedDigests recorded = readRecordedDigests(softVectorsFile());
  const std::string name(nameOf(op));
  // The recorded digests hold for one sequence of operands. Changing the seed, or the way the
  // source draws from it, changes every later digest and calls for a new recording.
  SoftOperandSource source(seedOf(op));
  SoftDigest digest;
  int mismatches = 0;
  // Counting starts at 1 so that, after the add, i is the number of outcomes in the digest, which
  // is what the recorded keys count.
  for (int i = 1; i <= kOperands; ++i) {
    const SoftOperands operands = source.next(op);
    const SoftOutcome ours = inSoftware(op, operands);
    // Only the software's outcome enters the digest, never the x87's, so builds with and without
    // the hardware check the same value against the record.
    digest.add(ours);
#if defined(ATTRACTOR_HAS_X87)
    const SoftOutcome fpu = onTheFpu(op, operands);
    // The increment stands behind the comparison, so it runs for differing outcomes only. The
    // first five are printed with their operands and later ones are just counted, which keeps a
    // broken operation from flooding the log.
    if (fpu != ours && ++mismatches <= 5) {
      ADD_FAILURE() << show(op, operands) << ": the x87 gives " << show(fpu) << ", ours " << show(ours);
    }
#endif
    // The digest is not restarted between the checkpoints: the one at 10,000,000 covers the first
    // million outcomes as well.
    if (i == 1'000'000 || i == 10'000'000) {
      const auto kept = recorded.find({name, i});
      // This has to be an ASSERT: it leaves the test when the key is missing, before kept->second
      // would dereference the end iterator.
      ASSERT_NE(kept, recorded.end()) << "no recorded digest for " << name << " " << i;
#if defined(ATTRACTOR_HAS_X87)
      // With the hardware at hand the two causes can be told apart. If every outcome so far
      // equalled the x87's, the software is right and the record is stale; after one mismatch or
      // more, the software is at fault.
      const char* const why = mismatches == 0
                                  ? ": the recorded vectors are out of date (record_soft_vectors writes them)"
                                  : ": the outcomes differ from the x87's";
#else
      const char* const why = ": the outcomes differ from the x87's recorded ones";
#endif
      EXPECT_EQ(digest.value(), kept->second) << name << ", the first " << i << why;
    }
  }
  // Without an x87 nothing increments the count, so this holds trivially there and the digests
  // alone decide.
  EXPECT_EQ(mismatches, 0) << name;
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, and each name
// must be unique in the suite. The same nameOf text is the key of the recorded digests, so
// renaming an operation also orphans its record.
std::string operationName(const ::testing::TestParamInfo<SoftOp>& operation) {
  return std::string(nameOf(operation.param));
}

// An operation added to kSoftOps gets its own case here at once, and that case fails until its
// digests are recorded.
INSTANTIATE_TEST_SUITE_P(EveryOperation, SoftExtendedVectors, ::testing::ValuesIn(kSoftOps), operationName);

// The explicit integer bit of the 64-bit significand. A normal number has it set; with a nonzero
// exponent and this bit clear, the encoding is one the x87 refuses as invalid.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
// No flag among those compared. Inexact results do not count: 1 / 3 is rounded and still expects
// kNone, as does a product that falls into the denormals.
constexpr unsigned kNone = 0;
constexpr unsigned kInvalid = SoftFlags::kInvalid;
constexpr unsigned kDivisionByZero = SoftFlags::kDivisionByZero;
constexpr unsigned kOverflow = SoftFlags::kOverflow;

// Builds a value from its raw encoding: bit 15 is the sign, the low 15 bits are the exponent
// biased by 16383. bits(16383, kTop) is 1, and bits(16383 - 64, kTop) is 2^-64, half a unit in the
// last place of 1. The int parameter lets callers write sums and ORs of constants without a
// narrowing cast at each use.
constexpr Soft bits(int signAndExponent, std::uint64_t significand) {
  return Soft::fromBits(static_cast<std::uint16_t>(signAndExponent), significand);
}

// Both sides are compared as the text show makes of them, so a failure prints the two outcomes
// readably.
TEST(SoftExtended, TheHardestCases) {
  const Soft kMax = std::numeric_limits<Soft>::max();
  const Soft kMin = std::numeric_limits<Soft>::min();
  const Soft kTiny = std::numeric_limits<Soft>::denorm_min();
  const Soft kInf = std::numeric_limits<Soft>::infinity();
  const Soft kQuietNan = std::numeric_limits<Soft>::quiet_NaN();
  // Its quieted form in the rows below is 0xe000000000000000: quieting sets bit 62 and keeps the
  // rest of the payload.
  const Soft kSignallingNan = std::numeric_limits<Soft>::signaling_NaN();
  // Operations with one operand leave b empty, and conversions into the type leave both empty and
  // use raw.
  struct Case {
    const char* what;
    SoftOp op;
    Soft a;
    Soft b;
    // Sign and exponent, then significand, then flags. A conversion out of the type has 0 in the
    // first field and its result in the second: a double's bits, a float's bits in the low 32, or
    // a two's complement integer, so -32768 appears as 0xffffffffffff8000.
    SoftOutcome expected;   // as the x87 gives it
    std::uint64_t raw = 0;  // the operand of a conversion into the type
  };
  // Many rows sit on either side of a rounding boundary. The largest number plus bits(0x7FFE - 64,
  // ~0ULL) adds almost a whole last-place unit and overflows; with 0x7FFE - 65 it adds just under
  // half a unit and stays. In the sum that reaches a power of two, the significand 2^64 - 2 gains
  // 1.5 units, giving 2^64 - 0.5; the tie goes to the even 2^64, which carries into the exponent,
  // 0x4000. To double, 1.5 x 2^-1074 lies between 1 and 2 denormal units and takes the even 2.
  const Case cases[] = {
      {"overflow to infinity", SoftOp::multiply, kMax, Soft{2}, {0x7fff, 0x8000000000000000, kOverflow}},
      {"rounding up to overflow", SoftOp::add, kMax, bits(0x7FFE - 64, ~0ULL), {0x7fff, 0x8000000000000000, kOverflow}},
      {"just below overflow", SoftOp::add, kMax, bits(0x7FFE - 65, ~0ULL), {0x7ffe, 0xffffffffffffffff, kNone}},
      {"a tie to even", SoftOp::add, Soft{1}, bits(16383 - 64, kTop), {0x3fff, 0x8000000000000000, kNone}},
      {"a tie to odd, up",
       SoftOp::add,
       bits(16383, kTop | 1),
       bits(16383 - 64, kTop),
       {0x3fff, 0x8000000000000002, kNone}},
      {"a sum rounded up to the next power of two (a tie to even)",
       SoftOp::add,
       bits(0x3fff, ~1ULL),
       bits(0x3fff - 63, kTop | (kTop >> 1)),
       {0x4000, 0x8000000000000000, kNone}},
      {"a product rounded up to the next power of two",
       SoftOp::multiply,
       bits(0x3fff, 0xc000000000000003),
       bits(0x3fff, 0xaaaaaaaaaaaaaaa8),
       {0x4000, 0x8000000000000000, kNone}},
      {"into the denormals", SoftOp::multiply, kMin, Soft{0.5}, {0x0000, 0x4000000000000000, kNone}},
      {"the smallest denormal halved: a tie to zero",
       SoftOp::multiply,
       kTiny,
       Soft{0.5},
       {0x0000, 0x0000000000000000, kNone}},
      {"the smallest denormal, a bit more than halved",
       SoftOp::multiply,
       kTiny,
       Soft{0.75},
       {0x0000, 0x0000000000000001, kNone}},
      {"denormal back to normal",
       SoftOp::add,
       bits(0, kTop >> 1),
       bits(0, kTop >> 1),
       {0x0001, 0x8000000000000000, kNone}},
      {"a quotient in the denormals", SoftOp::divide, kMin, Soft{3}, {0x0000, 0x2aaaaaaaaaaaaaab, kNone}},
      {"a product into the denormals just above a tie: only the bits shifted out say up",
       SoftOp::multiply,
       bits(0x1fff, 0xf382d1e77ae6459b),
       bits(0x1fff, 0xf1b7fe984d769893),
       {0x0000, 0x72f69625d1658c0b, kNone}},
      {"a pseudo-denormal operand", SoftOp::add, bits(0, kTop | 5), Soft{0}, {0x0001, 0x8000000000000005, kNone}},
      {"an unnormal operand", SoftOp::add, bits(0x3fff, kTop >> 1), Soft{1}, {0xffff, 0xc000000000000000, kInvalid}},
      {"an unnormal beside a quiet NaN",
       SoftOp::multiply,
       kQuietNan,
       bits(0x4000, 1),
       {0xffff, 0xc000000000000000, kInvalid}},
      {"dividing by a pseudo-zero", SoftOp::divide, Soft{1}, bits(0xbfff, 0), {0xffff, 0xc000000000000000, kInvalid}},
      {"a pseudo-infinity", SoftOp::subtract, bits(0x7fff, 0), Soft{1}, {0xffff, 0xc000000000000000, kInvalid}},
      {"a pseudo-NaN", SoftOp::squareRoot, bits(0xffff, kTop >> 1), {}, {0xffff, 0xc000000000000000, kInvalid}},
      {"a pseudo-zero to double", SoftOp::toDouble, bits(0x0001, 0), {}, {0x0000, 0xfff8000000000000, kInvalid}},
      {"an unnormal to float", SoftOp::toFloat, bits(0x4001, 3), {}, {0x0000, 0x00000000ffc00000, kInvalid}},
      {"an unnormal to an integer",
       SoftOp::nearestInteger,
       bits(0x4001, 3),
       {},
       {0x0000, 0x8000000000000000, kInvalid}},
      {"2^63 to an integer: too large",
       SoftOp::nearestInteger,
       bits(16383 + 63, kTop),
       {},
       {0x0000, 0x8000000000000000, kInvalid}},
      {"-2^63 to an integer: it fits",
       SoftOp::nearestInteger,
       bits(0x8000 | (16383 + 63), kTop),
       {},
       {0x0000, 0x8000000000000000, kNone}},
      {"a NaN to an integer", SoftOp::nearestInteger, kQuietNan, {}, {0x0000, 0x8000000000000000, kInvalid}},
      {"floor of a pseudo-zero", SoftOp::floor, bits(0x4000, 0), {}, {0xffff, 0xc000000000000000, kInvalid}},
      {"floor of a signalling NaN", SoftOp::floor, kSignallingNan, {}, {0x7fff, 0xe000000000000000, kInvalid}},
      {"floor just above -2^63",
       SoftOp::floor,
       bits(0x8000 | (16383 + 62), ~0ULL),
       {},
       {0xc03e, 0x8000000000000000, kNone}},
      {"a signalling NaN from a float", SoftOp::fromFloat, {}, {}, {0x7fff, 0xc000010000000000, kInvalid}, 0x7f800001},
      {"a float's smallest denormal", SoftOp::fromFloat, {}, {}, {0x3f6a, 0x8000000000000000, kNone}, 0x00000001},
      {"cancellation to +0", SoftOp::subtract, Soft{1.5}, Soft{1.5}, {0x0000, 0x0000000000000000, kNone}},
      {"-0 + -0", SoftOp::add, Soft{-0.0}, Soft{-0.0}, {0x8000, 0x0000000000000000, kNone}},
      {"inf - inf", SoftOp::subtract, kInf, kInf, {0xffff, 0xc000000000000000, kInvalid}},
      {"0 x inf", SoftOp::multiply, Soft{0}, kInf, {0xffff, 0xc000000000000000, kInvalid}},
      {"0 / 0", SoftOp::divide, Soft{0}, Soft{-0.0}, {0xffff, 0xc000000000000000, kInvalid}},
      {"1 / -0", SoftOp::divide, Soft{1}, Soft{-0.0}, {0xffff, 0x8000000000000000, kDivisionByZero}},
      {"inf / inf", SoftOp::divide, kInf, -kInf, {0xffff, 0xc000000000000000, kInvalid}},
      {"a quiet NaN", SoftOp::add, kQuietNan, Soft{1}, {0x7fff, 0xc000000000000000, kNone}},
      {"a signalling NaN", SoftOp::multiply, Soft{2}, kSignallingNan, {0x7fff, 0xe000000000000000, kInvalid}},
      {"two NaNs: the larger payload",
       SoftOp::add,
       bits(0x7FFF, kTop | (kTop >> 1) | 1),
       bits(0xFFFF, kTop | (kTop >> 1) | 2),
       {0xffff, 0xc000000000000002, kNone}},
      {"two NaNs of one payload, the negative first: the positive one",
       SoftOp::add,
       bits(0xFFFF, kTop | (kTop >> 1) | 3),
       bits(0x7FFF, kTop | (kTop >> 1) | 3),
       {0x7fff, 0xc000000000000003, kNone}},
      {"two NaNs of one payload, the positive first: the positive one",
       SoftOp::multiply,
       bits(0x7FFF, kTop | (kTop >> 1) | 3),
       bits(0xFFFF, kTop | (kTop >> 1) | 3),
       {0x7fff, 0xc000000000000003, kNone}},
      {"1 / 3", SoftOp::divide, Soft{1}, Soft{3}, {0x3ffd, 0xaaaaaaaaaaaaaaab, kNone}},
      {"the square root of 2", SoftOp::squareRoot, Soft{2}, {}, {0x3fff, 0xb504f333f9de6484, kNone}},
      {"the square root of -0", SoftOp::squareRoot, Soft{-0.0}, {}, {0x8000, 0x0000000000000000, kNone}},
      {"the square root of -1", SoftOp::squareRoot, Soft{-1}, {}, {0xffff, 0xc000000000000000, kInvalid}},
      {"the square root of the smallest denormal", SoftOp::squareRoot, kTiny, {}, {0x1fe0, 0xb504f333f9de6484, kNone}},
      {"the largest to double: overflow", SoftOp::toDouble, kMax, {}, {0x0000, 0x7ff0000000000000, kOverflow}},
      {"to double: a tie to even",
       SoftOp::toDouble,
       bits(16383, kTop | (1ULL << 10)),
       {},
       {0x0000, 0x3ff0000000000000, kNone}},
      {"to double: into its denormals",
       SoftOp::toDouble,
       bits(16383 - 1074, kTop | (kTop >> 1)),
       {},
       {0x0000, 0x0000000000000002, kNone}},
      {"to float: 0.1", SoftOp::toFloat, Soft{1} / Soft{10}, {}, {0x0000, 0x000000003dcccccd, kNone}},
      {"2.5 to the nearest integer: even", SoftOp::nearestInteger, Soft{2.5}, {}, {0x0000, 0x0000000000000002, kNone}},
      {"-0.5 to the nearest integer: -0 is 0",
       SoftOp::nearestInteger,
       Soft{-0.5},
       {},
       {0x0000, 0x0000000000000000, kNone}},
      {"32767.5 to the nearest integer",
       SoftOp::nearestInteger,
       Soft{32767.5},
       {},
       {0x0000, 0x0000000000008000, kNone}},
      {"-32768.5 to the nearest integer",
       SoftOp::nearestInteger,
       Soft{-32768.5},
       {},
       {0x0000, 0xffffffffffff8000, kNone}},
      {"floor of -0.0", SoftOp::floor, Soft{-0.0}, {}, {0x8000, 0x0000000000000000, kNone}},
      {"floor of -3.25", SoftOp::floor, Soft{-3.25}, {}, {0xc001, 0x8000000000000000, kNone}},
      {"floor of a negative denormal", SoftOp::floor, -kTiny, {}, {0xbfff, 0x8000000000000000, kNone}},
      {"floor of 123456.75", SoftOp::floor, Soft{123456.75}, {}, {0x400f, 0xf120000000000000, kNone}},
  };
  for (const Case& c : cases) {
    const SoftOperands operands{c.a, c.b, c.raw};
    EXPECT_EQ(show(inSoftware(c.op, operands)), show(c.expected)) << c.what;
#if defined(ATTRACTOR_HAS_X87)
    // This checks the table itself: an expected value written down wrongly fails here on the
    // hardware too.
    EXPECT_EQ(show(onTheFpu(c.op, operands)), show(c.expected)) << c.what << ", on the x87";
#endif
  }
}

// The built-in comparison of doubles is the reference. Every double is exact in the extended type,
// so widening cannot change an order or an equality. Flags are left to the next test.
TEST(SoftExtended, ComparisonsAsForDoubles) {
  // Each value meets each other and itself, in both orders. The two zeros must be equal despite
  // their signs, and the NaN must be unequal even to itself.
  const double values[] = {0.5,
                           -2.5,
                           1e18,
                           -0.0,
                           0.0,
                           7.49,
                           -1e-300,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double v : values) {
    for (const double w : values) {
      EXPECT_EQ(Soft{v} < Soft{w}, v < w) << v << " < " << w;
      // Tested on its own because it is not the negation of the reversed <: with a NaN, both v <=
      // w and w < v are false.
      EXPECT_EQ(Soft{v} <= Soft{w}, v <= w) << v << " <= " << w;
      EXPECT_EQ(Soft{v} == Soft{w}, v == w) << v << " == " << w;
      EXPECT_EQ(Soft{v} != Soft{w}, v != w) << v << " != " << w;
    }
  }
}

// Ordering and equality differ on a quiet NaN: < raises invalid, == does not. Signalling NaNs and
// invalid encodings raise it in both, so each row carries two sets of expected flags.
TEST(SoftExtended, ComparisonsRaiseInvalidAsTheX87Does) {
  const Soft kQuietNan = std::numeric_limits<Soft>::quiet_NaN();
  const Soft kSignallingNan = std::numeric_limits<Soft>::signaling_NaN();
  const Soft kUnnormal = bits(0x3fff, kTop >> 1);
  // Exponent field 0 with the integer bit set. Fields 0 and 1 share one scale, so this has the
  // same value as bits(0x0001, kTop | 7), and the last row expects them equal.
  const Soft kPseudoDenormal = bits(0x0000, kTop | 7);
  struct Case {
    const char* what;
    Soft a;
    Soft b;
    bool less;
    bool equal;
    unsigned lessFlags;
    unsigned equalFlags;
  };
  const Case cases[] = {
      {"numbers", Soft{1}, Soft{2}, true, false, kNone, kNone},
      {"a quiet NaN: only ordering is invalid", kQuietNan, Soft{1}, false, false, kInvalid, kNone},
      {"a signalling NaN", Soft{1}, kSignallingNan, false, false, kInvalid, kInvalid},
      {"an unnormal", kUnnormal, Soft{1}, false, false, kInvalid, kInvalid},
      {"a pseudo-denormal equals the number it stands for", kPseudoDenormal, bits(0x0001, kTop | 7), false, true, kNone,
       kNone},
  };
  for (const Case& c : cases) {
    // Raised flags stay until cleared, so each comparison starts from zero. Otherwise the invalid
    // flag from < on a quiet NaN would still be there when == is checked, where none is expected.
    SoftFlags::raised() = 0;
    EXPECT_EQ(c.a < c.b, c.less) << c.what;
    EXPECT_EQ(SoftFlags::raised(), c.lessFlags) << c.what;
    SoftFlags::raised() = 0;
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(SoftFlags::raised(), c.equalFlags) << c.what;
#if defined(ATTRACTOR_HAS_X87)
    // The operands are loaded before the flags are cleared, so nothing raised by the conversion is
    // counted against the comparison. opaque hides the values from the compiler, which could
    // otherwise fold the comparison and raise no flag at run time.
    const long double a = opaque(onTheFpu(c.a));
    const long double b = opaque(onTheFpu(c.b));
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(opaque(a < b), c.less) << c.what << ", on the x87";
    EXPECT_EQ(raisedOnTheFpu(), c.lessFlags) << c.what << ", on the x87";
    // The hardware's exception flags are sticky too, hence a second clearing between the two
    // comparisons.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(opaque(a == b), c.equal) << c.what << ", on the x87";
    EXPECT_EQ(raisedOnTheFpu(), c.equalFlags) << c.what << ", on the x87";
#endif
  }
}

}  // namespace
}  // namespace attractor::testing
