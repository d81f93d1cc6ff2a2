#pragma once
// Runs the whole program on a machine until it ends; shared by the real
// programs and the simulator.
#include <cstdint>
#include <iosfwd>

#include "machine/Machine.h"
#include "orbit/OrbitRun.h"

namespace attractor {

struct ProgramResult {
  int status = 0;
  bool holdScreen = false;  // a fatal-error report waits to be read
};

// errorLog gets a copy of a fatal-error report (standard error when null).
// observer, when given, is told the end of every orbit step.
ProgramResult runProgram(machine::Machine& machine, std::int64_t statementNanos, bool clearEachPass,
                         std::ostream* errorLog = nullptr, orbit::RunObserver* observer = nullptr);

}  // namespace attractor
