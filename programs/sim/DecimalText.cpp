#include "programs/sim/DecimalText.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "programs/sim/DecimalPowers.h"

namespace attractor::sim {

namespace {

__extension__ typedef unsigned __int128 Wide;

// ---- The exact way: the whole value in base 10^9, for any count of
// digits, and for the rare values the short way cannot round for certain.

constexpr std::uint32_t kLimbBase = 1'000'000'000;  // nine decimal digits a limb

// A whole number in base 10^9, least significant limb first.
class Decimal {
 public:
  explicit Decimal(std::uint64_t value) {
    do {
      limbs_.push_back(static_cast<std::uint32_t>(value % kLimbBase));
      value /= kLimbBase;
    } while (value != 0);
  }

  // factor below 2^32: the products stay within 64 bits.
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
      carry /= kLimbBase;
    }
  }

  void multiplyByPower(std::uint32_t base, int power, std::uint32_t chunkFactor, int chunkPower) {
    for (; power >= chunkPower; power -= chunkPower) {
      multiply(chunkFactor);
    }
    for (; power > 0; --power) {
      multiply(base);
    }
  }

  [[nodiscard]] std::string text() const {
    std::string out = std::to_string(limbs_.back());
    char limb[16];
    for (auto it = limbs_.rbegin() + 1; it != limbs_.rend(); ++it) {
      std::snprintf(limb, sizeof limb, "%09u", *it);
      out += limb;
    }
    return out;
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

// Rounds the digit string to at most `keep` digits, to nearest with ties to
// even; a carry out of the first digit raises the exponent.
void roundTo(std::string& digits, int& firstExponent, int keep) {
  if (static_cast<int>(digits.size()) <= keep) {
    return;
  }
  const char next = digits[static_cast<std::size_t>(keep)];
  const bool beyondHalf = digits.find_first_not_of('0', static_cast<std::size_t>(keep) + 1) != std::string::npos;
  const bool lastOdd = ((digits[static_cast<std::size_t>(keep) - 1] - '0') & 1) != 0;
  const bool up = next > '5' || (next == '5' && (beyondHalf || lastOdd));
  digits.resize(static_cast<std::size_t>(keep));
  if (!up) {
    return;
  }
  int at = keep - 1;
  while (at >= 0 && digits[static_cast<std::size_t>(at)] == '9') {
    digits[static_cast<std::size_t>(at)] = '0';
    --at;
  }
  if (at < 0) {
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++firstExponent;
  } else {
    ++digits[static_cast<std::size_t>(at)];
  }
}

// value = significand x 2^power: its first `digits` digits, rounded, and the
// decimal exponent of the first one.
std::string exactDigits(std::uint64_t significand, int power, int digits, int& first) {
  Decimal whole(significand);
  int decimalExponent = 0;  // value = whole x 10^decimalExponent
  if (power >= 0) {
    whole.multiplyByPower(2, power, 1U << 29, 29);
  } else {
    whole.multiplyByPower(5, -power, 244'140'625, 12);  // 5^12
    decimalExponent = power;
  }
  std::string text = whole.text();
  first = static_cast<int>(text.size()) - 1 + decimalExponent;
  roundTo(text, first, digits);
  return text;
}

// ---- The short way: the value times a 128-bit power of ten, whose
// integer part is the digits and whose fraction says which way to round,
// unless it lies too near a half to tell.

Wide product(std::uint64_t a, std::uint64_t b) {
  return Wide{a} * b;
}

Wide wideOf(const std::array<std::uint64_t, 2>& limbs) {
  return (Wide{limbs[1]} << 64) | limbs[0];
}

// The top 128 bits of a x b (each with its top bit set), shifted so that
// the top one is set, and the power of two they are worth beyond the
// operands' own. The truncation loses less than one unit.
Wide topOfProduct(Wide a, Wide b, int& extraExponent) {
  const auto aLow = static_cast<std::uint64_t>(a);
  const auto aHigh = static_cast<std::uint64_t>(a >> 64);
  const auto bLow = static_cast<std::uint64_t>(b);
  const auto bHigh = static_cast<std::uint64_t>(b >> 64);
  const Wide lowLow = product(aLow, bLow);
  const Wide lowHigh = product(aLow, bHigh);
  const Wide highLow = product(aHigh, bLow);
  const Wide middle = (lowLow >> 64) + static_cast<std::uint64_t>(lowHigh) + static_cast<std::uint64_t>(highLow);
  const Wide high = product(aHigh, bHigh) + (lowHigh >> 64) + (highLow >> 64) + (middle >> 64);
  if ((high >> 127) != 0) {
    extraExponent = 128;
    return high;
  }
  extraExponent = 127;
  return (high << 1) | ((middle >> 63) & 1);
}

// m x c: 192 bits, as the top 128 and the low 64.
struct Product192 {
  Wide high;
  std::uint64_t low;
};
Product192 times(std::uint64_t m, Wide c) {
  const Wide low = product(m, static_cast<std::uint64_t>(c));
  const Wide high = product(m, static_cast<std::uint64_t>(c >> 64)) + (low >> 64);
  return {high, static_cast<std::uint64_t>(low)};
}

// The bits of x from bit `from` up (0 <= from < 192), and the 128 bits
// below it, left-aligned (zeros beneath the bottom).
Wide bitsFrom(const Product192& x, int from) {
  if (from >= 64) {
    return x.high >> (from - 64);
  }
  return (x.high << (64 - from)) | (x.low >> from);
}
Wide bitsBelow(const Product192& x, int at) {
  if (at >= 128) {
    return (x.high << (192 - at)) | static_cast<Wide>(x.low >> (at - 128));
  }
  if (at > 64) {
    return (x.high << (192 - at)) | (Wide{x.low} << (128 - at));
  }
  return Wide{x.low} << (128 - at);
}

// floor(log10(2^e)) for |e| up to 2^20 or so.
int floorLog10OfPowerOfTwo(int e) {
  return static_cast<int>((static_cast<std::int64_t>(e) * 661'971'961'083) >> 41);
}

int floorDivide(int a, int b) {
  return a / b - static_cast<int>((a % b) != 0 && ((a < 0) != (b < 0)));
}

constexpr std::array<Wide, kMaxShortDigits + 2> kWholePowersOfTen = [] {
  std::array<Wide, kMaxShortDigits + 2> powers{};
  Wide p = 1;
  for (Wide& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();

// value = m x 2^power, m's top bit set: rounded to `digits` digits as a
// whole number in [10^(digits-1), 10^digits) with the decimal exponent of
// its first digit, or false where the fraction is too near a half.
bool shortDigits(std::uint64_t m, int power, int digits, Wide& rounded, int& first) {
  int scale = floorLog10OfPowerOfTwo(power + 63) - digits + 1;  // value / 10^scale has digits or digits + 1 digits
  for (int attempt = 0; attempt < 2; ++attempt, ++scale) {
    // 10^-scale = 10^(56 a) x 10^j, the first rounded, the second exact.
    const int a = floorDivide(-scale, kCoarseStep);
    const int j = -scale - a * kCoarseStep;
    if (a < kCoarseLowest || a - kCoarseLowest >= static_cast<int>(std::size(kCoarsePowers))) {
      return false;
    }
    const DecimalPower& coarse = kCoarsePowers[static_cast<std::size_t>(a - kCoarseLowest)];
    const DecimalPower& fine = kFinePowers[static_cast<std::size_t>(j)];
    int extra = 0;
    const Wide c = topOfProduct(wideOf(coarse.limbs), wideOf(fine.limbs), extra);
    // c is within 2 units of 10^-scale / 2^(its exponent), so the product
    // below within 2^65 of its units.
    const Product192 scaled = times(m, c);
    const int fractionBits = -(power + coarse.exponent + fine.exponent + extra);
    if (fractionBits < 100 || fractionBits > 191) {
      return false;  // not from a value in range; left to the exact way
    }
    const Wide whole = bitsFrom(scaled, fractionBits);
    if (whole >= kWholePowersOfTen[static_cast<std::size_t>(digits)]) {
      continue;  // one digit more than asked: the first digit is one place up
    }
    // The fraction's top 128 bits, within 2^(193 - fractionBits) + 1 of the truth.
    const Wide fraction = bitsBelow(scaled, fractionBits);
    const Wide half = Wide{1} << 127;
    const Wide margin = (fractionBits < 193 ? Wide{1} << (193 - fractionBits) : Wide{1}) + 2;
    if (fraction > half - margin && fraction < half + margin) {
      return false;
    }
    rounded = whole + static_cast<Wide>(fraction > half);
    first = scale + digits - 1;
    if (rounded == kWholePowersOfTen[static_cast<std::size_t>(digits)]) {
      rounded = kWholePowersOfTen[static_cast<std::size_t>(digits) - 1];
      ++first;
    }
    return true;
  }
  return false;
}

constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The `count` last digits of x, with leading zeros, ending at end.
void writeDigits64(std::uint64_t x, int count, char* end) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[static_cast<std::size_t>(x % 100) * 2], 2);
    x /= 100;
  }
  if (count == 1) {
    *--end = static_cast<char>('0' + x % 10);
  }
}

// The digits of x (below 10^count, count at most kMaxShortDigits), count of
// them with leading zeros, into out. Split into parts of ten digits with
// 64-bit divisions: x / 10^n is (x / 2^n) / 5^n.
void writeDigits(Wide x, int count, char* out) {
  static_assert(kMaxShortDigits <= 30);
  constexpr std::uint64_t kTenDigits = 10'000'000'000;
  constexpr std::uint64_t kFiveToTheTwenty = 95'367'431'640'625;
  if (count <= 19) {
    writeDigits64(static_cast<std::uint64_t>(x), count, out + count);
    return;
  }
  const std::uint64_t top = static_cast<std::uint64_t>(x >> 20) / kFiveToTheTwenty;  // x / 10^20, below 10^10
  const Wide rest = x - Wide{top} * kTenDigits * kTenDigits;                         // below 10^20
  const std::uint64_t middle = static_cast<std::uint64_t>(rest >> 10) / 9'765'625;   // rest / 10^10 (5^10)
  const std::uint64_t low = static_cast<std::uint64_t>(rest) - middle * kTenDigits;
  writeDigits64(top, count - 20, out + count - 20);
  writeDigits64(middle, 10, out + count - 10);
  writeDigits64(low, 10, out + count);
}

// The text of a sign, a digit string without trailing zeros (not empty, the
// first not 0) and the decimal exponent of its first digit, as %g writes it
// for `digits` significant digits.
char* format(bool negative, const char* text, int count, int first, int digits, char* out) {
  if (negative) {
    *out++ = '-';
  }
  if (first < -4 || first >= digits) {
    *out++ = text[0];
    if (count > 1) {
      *out++ = '.';
      std::memcpy(out, text + 1, static_cast<std::size_t>(count - 1));
      out += count - 1;
    }
    *out++ = 'e';
    *out++ = first < 0 ? '-' : '+';
    const auto magnitude = static_cast<std::uint64_t>(first < 0 ? -first : first);
    const int length = magnitude >= 1000 ? 4 : magnitude >= 100 ? 3 : 2;  // at least two digits
    writeDigits64(magnitude, length, out + length);
    return out + length;
  }
  if (first < 0) {
    *out++ = '0';
    *out++ = '.';
    std::memset(out, '0', static_cast<std::size_t>(-first - 1));
    out += -first - 1;
    std::memcpy(out, text, static_cast<std::size_t>(count));
    return out + count;
  }
  if (count <= first + 1) {
    std::memcpy(out, text, static_cast<std::size_t>(count));
    out += count;
    std::memset(out, '0', static_cast<std::size_t>(first + 1 - count));
    return out + (first + 1 - count);
  }
  std::memcpy(out, text, static_cast<std::size_t>(first) + 1);
  out += first + 1;
  *out++ = '.';
  std::memcpy(out, text + first + 1, static_cast<std::size_t>(count - first - 1));
  return out + (count - first - 1);
}

// Infinities, NaNs and zeros written to out (their end in `end`), or false
// for a nonzero finite value, then as significand x 2^power with the
// significand's top bit set.
bool special(services::RealBits bits, char* out, char*& end, std::uint64_t& significand, int& power) {
  const bool negative = (bits.signAndExponent & 0x8000U) != 0;
  const int biased = bits.signAndExponent & 0x7FFF;
  if (biased == 0x7FFF || bits.significand == 0) {
    const char* const word = biased != 0x7FFF ? "0" : (bits.significand << 1) == 0 ? "inf" : "nan";
    if (negative) {
      *out++ = '-';
    }
    for (const char* c = word; *c != '\0'; ++c) {
      *out++ = *c;
    }
    end = out;
    return true;
  }
  const int shift = std::countl_zero(bits.significand);
  significand = bits.significand << shift;
  power = (biased == 0 ? 1 : biased) - 16383 - 63 - shift;
  return false;
}

}  // namespace

char* writeSignificantDigits(services::RealBits bits, int digits, char* out) {
  char* end = out;
  std::uint64_t significand = 0;
  int power = 0;
  if (special(bits, out, end, significand, power)) {
    return end;
  }
  const bool negative = (bits.signAndExponent & 0x8000U) != 0;
  Wide rounded = 0;
  int first = 0;
  if (shortDigits(significand, power, digits, rounded, first)) {
    char digitText[kMaxShortDigits];
    writeDigits(rounded, digits, digitText);
    int count = digits;
    while (digitText[count - 1] == '0') {
      --count;  // the first digit is not 0
    }
    return format(negative, digitText, count, first, digits, out);
  }
  std::string exact = exactDigits(significand, power, digits, first);
  exact.erase(exact.find_last_not_of('0') + 1);
  return format(negative, exact.data(), static_cast<int>(exact.size()), first, digits, out);
}

std::string significantDigits(services::RealBits bits, int digits) {
  if (digits <= kMaxShortDigits) {
    char out[kShortTextBytes];
    return {out, writeSignificantDigits(bits, digits, out)};
  }
  char word[8];
  char* end = word;
  std::uint64_t significand = 0;
  int power = 0;
  if (special(bits, word, end, significand, power)) {
    return {word, end};
  }
  int first = 0;
  std::string exact = exactDigits(significand, power, digits, first);
  exact.erase(exact.find_last_not_of('0') + 1);
  // Room for the sign, a point, "0.000" and the exponent besides the digits.
  std::string out(exact.size() + static_cast<std::size_t>(digits) + 16, '\0');
  char* const last = format((bits.signAndExponent & 0x8000U) != 0, exact.data(), static_cast<int>(exact.size()), first,
                            digits, out.data());
  out.resize(static_cast<std::size_t>(last - out.data()));
  return out;
}

}  // namespace attractor::sim
