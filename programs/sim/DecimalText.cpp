#include "programs/sim/DecimalText.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace attractor::sim {

namespace {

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

}  // namespace

std::string significantDigits(services::RealBits bits, int digits) {
  const bool negative = (bits.signAndExponent & 0x8000U) != 0;
  const int biased = bits.signAndExponent & 0x7FFF;
  std::string out = negative ? "-" : "";
  if (biased == 0x7FFF) {
    return out + ((bits.significand << 1) == 0 ? "inf" : "nan");
  }
  if (bits.significand == 0) {
    return out + "0";
  }
  // value = significand x 2^power, the significand a whole number.
  const int power = (biased == 0 ? 1 : biased) - 16383 - 63;
  Decimal whole(bits.significand);
  int decimalExponent = 0;  // value = whole x 10^decimalExponent
  if (power >= 0) {
    whole.multiplyByPower(2, power, 1U << 29, 29);
  } else {
    whole.multiplyByPower(5, -power, 244'140'625, 12);  // 5^12
    decimalExponent = power;
  }
  std::string text = whole.text();
  int first = static_cast<int>(text.size()) - 1 + decimalExponent;  // the exponent of the first digit
  roundTo(text, first, digits);
  text.erase(text.find_last_not_of('0') + 1);  // not all zeros: the first digit is not 0
  const auto count = static_cast<int>(text.size());
  if (first < -4 || first >= digits) {
    out += text[0];
    if (count > 1) {
      out += '.';
      out.append(text, 1);
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", first < 0 ? '-' : '+', first < 0 ? -first : first);
    return out + exponent;
  }
  if (first < 0) {
    return out + "0." + std::string(static_cast<std::size_t>(-first - 1), '0') + text;
  }
  if (count <= first + 1) {
    return out + text + std::string(static_cast<std::size_t>(first + 1 - count), '0');
  }
  return out + text.substr(0, static_cast<std::size_t>(first) + 1) + "." +
         text.substr(static_cast<std::size_t>(first) + 1);
}

}  // namespace attractor::sim
