#!/usr/bin/env python3
"""Writes programs/sim/DecimalPowers.h, the powers of ten the trace's decimal
writer scales by: 10^(39a) for a in -127..127 rounded to nearest 128 bits,
and 10^j for j in 0..38, exact in 128 bits. Each as a 128-bit whole number
with its top bit set (two 64-bit limbs, the least significant first) and the
power of two it is worth: value = limbs x 2^exponent.

  scripts/make-decimal-powers.py > programs/sim/DecimalPowers.h
"""

from fractions import Fraction

BITS = 128
STEP = 39
LOWEST = -127


def normalized(value):
    """value (a positive Fraction) as (m, e): m of BITS bits, nearest, ties to even."""
    e = value.numerator.bit_length() - value.denominator.bit_length() - BITS
    while True:
        scaled = value / Fraction(2) ** e
        if scaled >= 2**BITS:
            e += 1
        elif scaled < 2 ** (BITS - 1):
            e -= 1
        else:
            break
    whole = scaled.numerator // scaled.denominator
    rest = scaled - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    if whole == 2**BITS:
        whole //= 2
        e += 1
    return whole, e


def entry(value):
    m, e = normalized(value)
    limbs = ", ".join(f"0x{(m >> (64 * i)) & (2**64 - 1):016x}" for i in range(2))
    return f"    {{{{{limbs}}}, {e}}},"


print("""#pragma once
// Written by scripts/make-decimal-powers.py; do not edit.
// Powers of ten as 128-bit whole numbers with their top bit set, the least
// significant 64 bits first, and the power of two each is worth:
// value = limbs x 2^exponent.
#include <array>
#include <cstdint>

namespace attractor::sim {

struct DecimalPower {
  std::array<std::uint64_t, 2> limbs;
  int exponent;
};
""")
print(f"inline constexpr int kCoarseStep = {STEP};")
print(f"inline constexpr int kCoarseLowest = {LOWEST};")
print("// 10^(kCoarseStep x a) for a from kCoarseLowest, rounded to nearest.")
print("inline constexpr DecimalPower kCoarsePowers[] = {")
for a in range(LOWEST, -LOWEST + 1):
    print(entry(Fraction(10) ** (STEP * a)))
print("};")
print("// 10^j for j below kCoarseStep, exact.")
print("inline constexpr DecimalPower kFinePowers[] = {")
for j in range(STEP):
    print(entry(Fraction(10) ** j))
print("};")
print("""
}  // namespace attractor::sim""")
