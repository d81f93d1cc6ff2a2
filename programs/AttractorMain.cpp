// attractor and attractor-layers: the demo in a window, with the keyboard
// and the speaker. The two differ only in clearEachPass, set at build time.
#include <cstdlib>
#include <iostream>
#include <thread>

#include "machine/sdl/SdlMachine.h"
#include "programs/RunProgram.h"
#include "programs/SpeakerSwitch.h"
#include "services/Pace.h"

#ifndef ATTRACTOR_CLEAR_EACH_PASS
#error "build with ATTRACTOR_CLEAR_EACH_PASS set to 1 or 0"
#endif

namespace {

constexpr bool clearEachPass = ATTRACTOR_CLEAR_EACH_PASS != 0;

std::int64_t statementNanosFromEnvironment(const char* program) {
  const char* speed = std::getenv("ATTRACTOR_SPEED");
  if (speed == nullptr || *speed == '\0') {
    return attractor::services::kDefaultStatementNanos;
  }
  if (const auto nanos = attractor::services::statementNanosForSpeed(speed)) {
    return *nanos;
  }
  std::cerr << program << ": ATTRACTOR_SPEED must be a factor of " << attractor::services::kSlowestSpeed
            << " or more, or max, not '" << speed << "'; running at the normal pace\n";
  return attractor::services::kDefaultStatementNanos;
}

}  // namespace

int main() {
  const char* program = clearEachPass ? "attractor" : "attractor-layers";
  const std::int64_t statementNanos = statementNanosFromEnvironment(program);
  std::string error;
  auto machine = attractor::machine::SdlMachine::open(program, error);
  if (!machine) {
    std::cerr << program << ": " << error << "\n";
    return 1;
  }
  if (const std::string silent = machine->startSpeaker(attractor::speakerFilterWanted()); !silent.empty()) {
    std::cerr << program << ": no sound device (" << silent << "); running silently\n";
  }
  attractor::ProgramResult result;
  std::thread logic([&] {
    result = attractor::runProgram(*machine, statementNanos, clearEachPass);
    machine->logicEnded();
  });
  machine->runWindow([&] { return result.holdScreen; });
  logic.join();
  // Stopped by a signal: the status shells expect, 128 + its number.
  if (const int signal = machine->stoppedBySignal(); signal != 0) {
    return 128 + signal;
  }
  return result.status;
}
