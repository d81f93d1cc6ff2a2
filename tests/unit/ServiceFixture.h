#pragma once
// Started services on a fresh virtual machine, for tests of single rules.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "machine/virtual/VirtualMachine.h"
#include "services/ProgramEnd.h"
#include "services/Services.h"

namespace attractor::testing {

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

  machine::VirtualMachine vm_;
  std::ostringstream errors_;
  services::Services s_;
};

}  // namespace attractor::testing
