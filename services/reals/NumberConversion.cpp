/*
 * Turns the start of a text line into a real. numberFromLine skips leading blanks and hands one
 * shared cursor to either the "&" reader or the decimal reader, which consume characters from it
 * in order. The decimal reader gathers a whole-number mantissa and a decimal exponent, then scales
 * once by a power of ten at the end. Text without digits gives zero, not an error.
 */
#include "services/reals/NumberConversion.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "services/reals/PowersOfTen.h"

namespace attractor::services {

namespace {

constexpr int kSignificantDigits = 18;
constexpr int kExponentCap = 9999;
// 0.d1d2... x 10^k: at k >= 4933 the value is 10^4932 or more.
constexpr int kTooLargeK = 4933;
constexpr int kTooSmallK = -4933;
constexpr int kExactPowers = 27;  // 10^27 = 2^27 x 5^27 fits a 64-bit significand
// The largest power of ten that extended precision holds.
constexpr int kLargestPower = 4932;

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  // The end of the text reads as -1, which matches no character or digit, so the scanning loops
  // stop without a length test. The unsigned cast keeps high bytes from looking negative.
  [[nodiscard]] int peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? static_cast<unsigned char>(text_[pos_ + ahead]) : -1;
  }
  void skip(std::size_t count = 1) { pos_ += count; }
  bool take(int c) {
    if (peek() == c) {
      skip();
      return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool isDigit(int c) {
  return c >= '0' && c <= '9';
}

int digitValue(int c) {
  if (isDigit(c)) {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  // Above every base in use, so any other character ends the digit loop.
  return 99;
}

// Takes a power from 0 to 4932. The table is filled on the first call and then reused.
Real powerOfTen(int power) {
  static const std::array<Real, kExactPowers + 1> exact = [] {
    std::array<Real, kExactPowers + 1> table{};
    Real p = fromInt16(1);
    for (Real& entry : table) {
      entry = p;
      p *= fromInt16(10);  // every step exact up to 10^27
    }
    return table;
  }();
  if (power <= kExactPowers) {
    return exact[static_cast<std::size_t>(power)];
  }
  // Beyond the exact ones: the power itself rounded once to extended.
  const ExtendedBits bits = powerOfTenBits(power);
  return realFromBits(bits.signAndExponent, bits.significand);
}

// "&" numbers: the cursor stands after the "&".
Real wholeNumberInBase(Cursor& in) {
  int base = 8;
  switch (in.peek()) {
    case 'H':
    case 'h':
      base = 16;
      in.skip();
      break;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
      in.skip();
      break;
    case 'B':
    case 'b':
      base = 2;
      in.skip();
      break;
    default:
      break;  // base 8, and the character is not part of the prefix
  }
  std::uint64_t value = 0;
  bool anyDigit = false;
  bool tooLong = false;
  bool firstDigitZero = false;
  for (int d = digitValue(in.peek()); d < base; d = digitValue(in.peek())) {
    if (!anyDigit) {
      firstDigitZero = d == 0;
    }
    anyDigit = true;
    const auto b = static_cast<std::uint64_t>(base);
    // Tested before multiplying, because the product would wrap silently. The remaining digits are
    // still consumed, and the result becomes zero.
    if (value > (UINT64_MAX - static_cast<std::uint64_t>(d)) / b) {
      tooLong = true;
    }
    value = value * b + static_cast<std::uint64_t>(d);
    in.skip();
  }
  bool question = false;
  bool doubleAmpersand = false;
  bool singleAmpersand = false;
  if (in.peek() == '%') {
    in.skip();
  } else if (in.peek() == '&' && in.peek(1) == '&') {
    in.skip(2);
    doubleAmpersand = true;
  } else if (in.take('&')) {
    singleAmpersand = true;
  } else if (in.peek() == '?') {
    question = true;
    for (int i = 0; i < 3 && in.peek() == '?'; ++i) {
      in.skip();
    }
  }
  if (!anyDigit || tooLong) {
    return Real{};
  }
  // Above 32 bits the pattern is read as a signed 64-bit value: sixteen F digits give -1, or zero
  // with a "?" suffix.
  if (value > UINT32_MAX) {
    const auto signedValue = static_cast<std::int64_t>(value);
    if (question && signedValue < 0) {
      return Real{};
    }
    return fromInt64(signedValue);
  }
  // A leading zero, "?" or "&&" keeps the top bit from acting as a sign: &HFFFF is -1, but &H0FFFF
  // is 65535.
  const bool keepsPositive = firstDigitZero || question || doubleAmpersand;
  if (value <= 0xFFFF) {
    // A single "&" keeps 16-bit patterns positive, so &HFFFF& is 65535; it has no such effect on
    // the 32-bit case below.
    if ((value & 0x8000U) != 0 && !keepsPositive && !singleAmpersand) {
      return fromInt64(static_cast<std::int64_t>(value) - 0x10000);
    }
    return fromInt64(static_cast<std::int64_t>(value));
  }
  if ((value & 0x80000000U) != 0 && !keepsPositive) {
    return fromInt64(static_cast<std::int64_t>(value) - 0x100000000LL);
  }
  return fromInt64(static_cast<std::int64_t>(value));
}

Real decimalNumber(Cursor& in) {
  bool negative = false;
  if (in.take('-')) {
    negative = true;
  } else {
    in.take('+');
  }
  std::uint64_t mantissa = 0;
  int significant = 0;  // significant digits seen, kept or not
  int k = 0;            // the value is 0.d1d2... x 10^k
  bool anyDigit = false;
  bool point = false;
  for (;;) {
    const int c = in.peek();
    if (c == '.' && !point) {
      point = true;
      in.skip();
      continue;
    }
    if (!isDigit(c)) {
      break;
    }
    in.skip();
    anyDigit = true;
    const int d = c - '0';
    if (significant == 0 && d == 0) {
      if (point) {
        --k;  // a zero between the point and the first significant digit
      }
      continue;
    }
    ++significant;
    if (!point) {
      ++k;
    }
    // Later digits are dropped, but those before the point have still raised k, so the magnitude
    // stays right. Eighteen digits also fit a signed 64-bit integer.
    if (significant <= kSignificantDigits) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(d);
    }
  }
  if (!anyDigit) {
    return Real{};
  }
  const int c = in.peek();
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    in.skip();
    bool negativeExponent = false;
    if (in.take('-')) {
      negativeExponent = true;
    } else {
      in.take('+');
    }
    int exponent = 0;
    while (isDigit(in.peek())) {
      // The cap applies at each digit, so a long exponent cannot overflow the int.
      exponent = std::min(kExponentCap, exponent * 10 + (in.peek() - '0'));
      in.skip();
    }
    k += negativeExponent ? -exponent : exponent;
  }
  if (mantissa == 0) {
    return Real{};
  }
  // Too large a number becomes 2^127 with its sign instead of an infinity.
  if (k >= kTooLargeK) {
    const Real largest = realFromBits(16383 + 127, std::uint64_t{1} << 63);  // 2^127
    return negative ? -largest : largest;
  }
  if (k <= kTooSmallK) {
    return Real{};
  }
  // mantissa x 10^e, with e the exponent of its last kept digit.
  const int kept = std::min(significant, kSignificantDigits);
  // For 12.5 the mantissa is 125, k is 2 and three digits are kept, so e is -1 and 125 / 10 gives
  // the value. Dividing by an exact power rounds only once, which multiplying by an inexact 0.1
  // would not.
  const int e = k - kept;
  Real value = fromInt64(static_cast<std::int64_t>(mantissa));
  if (e >= 0) {
    value *= powerOfTen(e);
  } else if (-e <= kLargestPower) {
    value /= powerOfTen(-e);
  } else {
    // Near the bottom of the range the power itself would overflow.
    value /= powerOfTen(-e - kLargestPower);
    // With k = -4932 and 18 digits kept, e is -4950: 10^18 was divided out first, and 10^4932 is
    // the rest.
    value /= powerOfTen(kLargestPower);
  }
  return negative ? -value : value;
}

}  // namespace

Real numberFromLine(std::string_view line) {
  Cursor in(line);
  while (in.peek() == ' ' || in.peek() == '\t' || in.peek() == '\n') {
    in.skip();
  }
  if (in.take('&')) {
    return wholeNumberInBase(in);
  }
  return decimalNumber(in);
}

}  // namespace attractor::services
