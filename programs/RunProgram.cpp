#include "programs/RunProgram.h"

#include <iostream>

#include "flow/ProgramFlow.h"
#include "services/ProgramEnd.h"
#include "services/Services.h"

namespace attractor {

ProgramResult runProgram(machine::Machine& machine, std::int64_t statementNanos, bool clearEachPass) {
  services::Services services(machine, statementNanos, &std::cerr);
  flow::ProgramFlow flow(services, clearEachPass);
  try {
    flow.run();
  } catch (const services::ProgramEnd& end) {
    return ProgramResult{end.status, end.holdScreen};
  }
}

}  // namespace attractor
