#include "programs/RunProgram.h"

#include <iostream>

#include "flow/ProgramFlow.h"
#include "services/ProgramEnd.h"
#include "services/Services.h"

namespace attractor {

ProgramResult runProgram(machine::Machine& machine, std::int64_t statementNanos, bool clearEachPass,
                         std::ostream* errorLog, orbit::RunObserver* observer) {
  services::Services services(machine, statementNanos, errorLog != nullptr ? errorLog : &std::cerr);
  flow::ProgramFlow flow(services, clearEachPass);
  flow.setRunObserver(observer);
  try {
    try {
      flow.run();
    } catch (const std::exception&) {
      // Nothing but ProgramEnd may leave the logic (and the simulator's
      // time limit, which is no std::exception): anything else, a failed
      // allocation above all, ends as a fatal error of memory
      // (docs/kept-behaviours.md, "Anything unforeseen that leaves the logic ends as error 7").
      services.fatalError(services::kErrorOutOfMemory, services::CallSite::here());
    }
  } catch (const services::ProgramEnd& end) {
    return ProgramResult{end.status, end.holdScreen};
  }
}

}  // namespace attractor
