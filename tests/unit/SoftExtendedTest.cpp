// The software extended type against the x87 itself: ten million random
// operand pairs per operation, drawn to cover every class of number, must
// give the same bits and raise the same fault flags; and a table of the
// hardest cases written out.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "services/SoftExtended.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace attractor::services {
namespace {

constexpr int kFlags = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

long double native(SoftExtended x) {
  long double v = 0;
  const std::uint64_t sig = x.significand();
  const std::uint16_t se = x.signAndExponent();
  std::memcpy(&v, &sig, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &se, 2);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  return v;
}

SoftExtended soft(long double v) {
  std::uint64_t sig = 0;
  std::uint16_t se = 0;
  std::memcpy(&sig, &v, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, 2);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  return SoftExtended::fromBits(se, sig);
}

unsigned softFlagsOf(int fe) {
  return ((fe & FE_OVERFLOW) != 0 ? SoftFlags::kOverflow : 0) |
         ((fe & FE_DIVBYZERO) != 0 ? SoftFlags::kDivisionByZero : 0) |
         ((fe & FE_INVALID) != 0 ? SoftFlags::kInvalid : 0);
}

enum class Op { add, subtract, multiply, divide };

struct Outcome {
  SoftExtended value;
  unsigned flags;
};

Outcome onTheFpu(Op op, SoftExtended a, SoftExtended b) {
  volatile long double x = native(a);
  volatile long double y = native(b);
  std::feclearexcept(FE_ALL_EXCEPT);
  asm volatile("" ::: "memory");
  volatile long double r = 0;
  switch (op) {
    case Op::add:
      r = x + y;
      break;
    case Op::subtract:
      r = x - y;
      break;
    case Op::multiply:
      r = x * y;
      break;
    case Op::divide:
      r = x / y;
      break;
  }
  asm volatile("" ::: "memory");
  const int raised = std::fetestexcept(kFlags);
  return {soft(r), softFlagsOf(raised)};
}

Outcome inSoftware(Op op, SoftExtended a, SoftExtended b) {
  SoftFlags::raised() = 0;
  SoftExtended r;
  switch (op) {
    case Op::add:
      r = a + b;
      break;
    case Op::subtract:
      r = a - b;
      break;
    case Op::multiply:
      r = a * b;
      break;
    case Op::divide:
      r = a / b;
      break;
  }
  return {r, SoftFlags::raised()};
}

std::string show(SoftExtended x) {
  char text[64];
  std::snprintf(text, sizeof text, "%04x:%016llx (%.6Lg)", x.signAndExponent(),
                static_cast<unsigned long long>(x.significand()), native(x));  // NOLINT(google-runtime-int)
  return text;
}

bool same(const Outcome& a, const Outcome& b) {
  return a.value.signAndExponent() == b.value.signAndExponent() && a.value.significand() == b.value.significand() &&
         a.flags == b.flags;
}

// Operands from every class: normals over the whole range and near its
// ends, denormals, zeros, infinities, quiet and signalling NaNs, and
// partners that make sums cancel, products overflow, quotients underflow
// and results fall on ties.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  std::pair<SoftExtended, SoftExtended> next() {
    const SoftExtended a = any();
    switch (pick(0, 5)) {
      case 0:
        return {a, any()};
      case 1: {  // a near neighbour: sums that cancel, quotients near 1
        const int e = (a.signAndExponent() & 0x7FFF) + pick(-2, 2);
        const std::uint64_t sig = a.significand() + static_cast<std::uint64_t>(pick(-3, 3));
        return {a, make(pick(0, 1) != 0, std::clamp(e, 0, 0x7FFE), sig | (e > 0 ? 1ULL << 63 : 0))};
      }
      case 2: {  // exponents that add up past the top or below the bottom
        const int e = (a.signAndExponent() & 0x7FFF);
        const int other = pick(0, 1) != 0 ? 32766 - e + 16383 + pick(-70, 70) : 16383 - e + pick(-16450, -16300);
        return {a, make(pick(0, 1) != 0, std::clamp(other, 1, 0x7FFE), significand())};
      }
      case 3: {  // ties: short significands whose exact results need just one more bit
        return {make(pick(0, 1) != 0, exponentAnywhere(), shortSignificand()),
                make(pick(0, 1) != 0, exponentAnywhere(), shortSignificand())};
      }
      default:
        return {a, any()};
    }
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::uint64_t bits() { return random_(); }
  std::uint64_t significand() { return bits() | (1ULL << 63); }
  std::uint64_t shortSignificand() { return (bits() | (1ULL << 63)) & ~((1ULL << pick(30, 62)) - 1); }
  int exponentAnywhere() { return pick(1, 0x7FFE); }
  static SoftExtended make(bool negative, int biased, std::uint64_t sig) {
    return SoftExtended::fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), sig);
  }

  SoftExtended any() {
    const bool negative = pick(0, 1) != 0;
    switch (pick(0, 15)) {
      case 0:
        return make(negative, 0, bits() >> pick(1, 63));  // a denormal
      case 1:
        return make(negative, 0, 0);
      case 2:
        return make(negative, 0x7FFF, 1ULL << 63);  // infinity
      case 3:
        return make(negative, 0x7FFF, (1ULL << 63) | (1ULL << 62) | (bits() >> 2));  // quiet NaN
      case 4:
        return make(negative, 0x7FFF, (1ULL << 63) | ((bits() >> 2) | 1));  // signalling NaN
      case 5:
        return make(negative, pick(0x7FFE - 70, 0x7FFE), significand());  // near the top
      case 6:
        return make(negative, pick(1, 70), significand());  // near the bottom
      case 7:
        return make(negative, pick(16383 - 70, 16383 + 70), significand());  // near one
      case 8:
        return make(negative, exponentAnywhere(), shortSignificand());
      default:
        return make(negative, exponentAnywhere(), significand());
    }
  }

  std::mt19937_64 random_;
};

// Ten million pairs an operation; a million under the sanitisers, which
// make every operation many times slower.
#if defined(ATTRACTOR_SANITIZED)
constexpr int kPairs = 1'000'000;
#else
constexpr int kPairs = 10'000'000;
#endif

TEST(SoftExtended, TenMillionPairsPerOperationAsTheFpuGivesThem) {
  const Op ops[] = {Op::add, Op::subtract, Op::multiply, Op::divide};
  for (const Op op : ops) {
    Operands operands(20261223 + static_cast<int>(op));
    int mismatches = 0;
    for (int i = 0; i < kPairs; ++i) {
      const auto [a, b] = operands.next();
      const Outcome fpu = onTheFpu(op, a, b);
      const Outcome ours = inSoftware(op, a, b);
      if (!same(fpu, ours) && ++mismatches <= 5) {
        ADD_FAILURE() << "op " << static_cast<int>(op) << ": " << show(a) << " with " << show(b) << ": the FPU gives "
                      << show(fpu.value) << " flags " << fpu.flags << ", ours " << show(ours.value) << " flags "
                      << ours.flags;
      }
    }
    EXPECT_EQ(mismatches, 0) << "operation " << static_cast<int>(op);
  }
}

TEST(SoftExtended, TheHardestCases) {
  const long double max = std::numeric_limits<long double>::max();
  const long double tiny = std::numeric_limits<long double>::denorm_min();
  const long double smallest = std::numeric_limits<long double>::min();
  struct Case {
    const char* what;
    Op op;
    long double a;
    long double b;
  };
  const Case cases[] = {
      {"overflow to infinity", Op::multiply, max, 2.0L},
      {"rounding up to overflow", Op::add, max, max * 0x1p-64L},
      {"just below overflow", Op::add, max, max * 0x1p-65L},
      {"a tie to even", Op::add, 1.0L, 0x1p-64L},
      {"a tie to odd, up", Op::add, 1.0L + 0x1p-63L, 0x1p-64L},
      {"into the denormals", Op::multiply, smallest, 0.5L},
      {"the smallest denormal halved: a tie to zero", Op::multiply, tiny, 0.5L},
      {"the smallest denormal, a bit more than halved", Op::multiply, tiny, 0.75L},
      {"denormal back to normal", Op::add, smallest * 0.5L, smallest * 0.5L},
      {"a quotient in the denormals", Op::divide, smallest, 3.0L},
      {"cancellation to +0", Op::subtract, 1.5L, 1.5L},
      {"-0 + -0", Op::add, -0.0L, -0.0L},
      {"inf - inf", Op::subtract, std::numeric_limits<long double>::infinity(),
       std::numeric_limits<long double>::infinity()},
      {"0 x inf", Op::multiply, 0.0L, std::numeric_limits<long double>::infinity()},
      {"0 / 0", Op::divide, 0.0L, -0.0L},
      {"1 / -0", Op::divide, 1.0L, -0.0L},
      {"inf / inf", Op::divide, std::numeric_limits<long double>::infinity(),
       -std::numeric_limits<long double>::infinity()},
      {"a quiet NaN", Op::add, std::numeric_limits<long double>::quiet_NaN(), 1.0L},
      {"a signalling NaN", Op::multiply, 2.0L, std::numeric_limits<long double>::signaling_NaN()},
      {"1 / 3", Op::divide, 1.0L, 3.0L},
  };
  for (const Case& c : cases) {
    const Outcome fpu = onTheFpu(c.op, soft(c.a), soft(c.b));
    const Outcome ours = inSoftware(c.op, soft(c.a), soft(c.b));
    EXPECT_TRUE(same(fpu, ours)) << c.what << ": the FPU gives " << show(fpu.value) << " flags " << fpu.flags
                                 << ", ours " << show(ours.value) << " flags " << ours.flags;
  }
}

TEST(SoftExtended, ConversionsComparisonsAndRounding) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 200'000; ++i) {
    const double d = std::bit_cast<double>(random());
    const SoftExtended x = SoftExtended::fromDouble(d);
    const long double wide = static_cast<long double>(d);
    if (std::isnan(d)) {
      EXPECT_TRUE(x.isNan());
      continue;
    }
    ASSERT_EQ(x.signAndExponent(), soft(wide).signAndExponent()) << d;
    ASSERT_EQ(x.significand(), soft(wide).significand()) << d;
    const auto n = static_cast<std::int64_t>(random());
    ASSERT_EQ(SoftExtended::fromInt64(n).significand(), soft(static_cast<long double>(n)).significand()) << n;
    ASSERT_EQ(SoftExtended::fromInt64(n).signAndExponent(), soft(static_cast<long double>(n)).signAndExponent()) << n;
  }
  EXPECT_EQ(SoftExtended::fromFloat(0.2F).significand(), soft(static_cast<long double>(0.2F)).significand());
  // Rounding to integers and down, and the order of numbers.
  for (const long double v : {0.5L, 1.5L, 2.5L, -2.5L, -0.5L, 7.49L, 32767.5L, -32768.5L, 1e18L, -3.25L, 0.0L, -0.0L,
                              1e-4000L, -1e-4000L, 123456.75L}) {
    EXPECT_EQ(soft(v).nearestInteger(), std::llrint(v)) << static_cast<double>(v);
    const SoftExtended f = soft(v).floor();
    EXPECT_EQ(native(f), std::floor(v)) << static_cast<double>(v);
    EXPECT_EQ(std::signbit(native(f)), std::signbit(std::floor(v))) << static_cast<double>(v);
    for (const long double w : {0.5L, -2.5L, 1e18L, -0.0L, 0.0L}) {
      EXPECT_EQ(soft(v) < soft(w), v < w) << static_cast<double>(v) << " < " << static_cast<double>(w);
      EXPECT_EQ(soft(v) == soft(w), v == w) << static_cast<double>(v) << " == " << static_cast<double>(w);
    }
  }
  // Square roots, as the FPU's, over the whole range.
  Operands operands(99);
  for (int i = 0; i < 1'000'000; ++i) {
    const SoftExtended x = operands.next().first;
    volatile long double v = native(x);
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile long double root = std::sqrt(v);
    const unsigned fpuFlags = softFlagsOf(std::fetestexcept(kFlags));
    SoftFlags::raised() = 0;
    const SoftExtended ours = x.sqrt();
    const Outcome fpu{soft(root), fpuFlags};
    ASSERT_TRUE(same(fpu, Outcome{ours, SoftFlags::raised()}))
        << "sqrt " << show(x) << ": the FPU gives " << show(fpu.value) << ", ours " << show(ours);
  }
  const SoftExtended nan = soft(std::numeric_limits<long double>::quiet_NaN());
  EXPECT_FALSE(nan == nan);
  EXPECT_FALSE(nan < soft(1.0L));
  EXPECT_FALSE(soft(1.0L) < nan);
}

}  // namespace
}  // namespace attractor::services

#endif
