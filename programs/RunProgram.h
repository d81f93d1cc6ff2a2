#pragma once
// Runs the whole program on a machine until it ends; shared by the real
// programs and the simulator.
#include <cstdint>
#include <iosfwd>

#include "machine/Machine.h"

namespace attractor {

struct ProgramResult {
  int status = 0;
  bool holdScreen = false;  // a fatal-error report waits to be read
};

// errorLog gets a copy of a fatal-error report (standard error when null).
ProgramResult runProgram(machine::Machine& machine, std::int64_t statementNanos, bool clearEachPass,
                         std::ostream* errorLog = nullptr);

}  // namespace attractor
