#pragma once
// Started services on a fresh virtual machine, for tests of single rules.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "machine/virtual/VirtualMachine.h"
#include "services/ProgramEnd.h"
#include "services/Services.h"
#include "tests/support/Opaque.h"
#include "tests/support/ServicesProbe.h"

namespace attractor::testing {

using services::Real;
using services::ServicesProbe;

class ServiceFixture : public ::testing::Test {
 protected:
  ServiceFixture() : vm_(0, 3'600'000'000'000), s_(vm_, services::kDefaultStatementNanos, &errors_) {
    s_.startServices();
  }

  // Runs the call, which must end the program; returns its exit status.
  int endStatus(const std::function<void()>& call) {
    try {
      call();
    } catch (const services::ProgramEnd& end) {
      return end.status;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  std::string rowText(int row) {
    std::string text;
    for (int col = 1; col <= machine::kTextColumns; ++col) {
      text += static_cast<char>(cell(row, col).code);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  machine::TextCell cell(int row, int col) { return vm_.display().cell((row - 1) * 80 + (col - 1)); }
  void press(std::uint8_t makeCode, machine::Modifiers mods = {}) { vm_.pressKey(makeCode, mods); }

  // An assignment of the logic's own arithmetic that faults with the given
  // code (6 overflow, 11 division by zero, 5 invalid); it leaves target alone.
  void faultingAssignment(int code) {
    Real target = 1;
    s_.guardedAssign(target, [code] {
      const Real big = opaque(services::realFromBits(0x7000, std::uint64_t{1} << 63));  // squared, beyond the largest
      const Real zero = opaque(Real{});
      if (code == services::kErrorOverflow) {
        return big * big;
      }
      if (code == services::kErrorDivisionByZero) {
        return big / zero;
      }
      return zero / zero;
    });
    EXPECT_EQ(target, 1);
  }

  machine::VirtualMachine vm_;
  std::ostringstream errors_;
  services::Services s_;
};

}  // namespace attractor::testing
