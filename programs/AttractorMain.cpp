// attractor and attractor-layers: the demo in a window, with the keyboard
// and the speaker. The two differ only in clearEachPass, set at build time.
#include <cstdlib>
#include <iostream>
#include <thread>

#include "machine/sdl/SdlMachine.h"
#include "programs/RunProgram.h"
#include "programs/SpeakerSwitch.h"
#include "programs/SpeedSetting.h"

#ifndef ATTRACTOR_CLEAR_EACH_PASS
#error "build with ATTRACTOR_CLEAR_EACH_PASS set to 1 or 0"
#endif

namespace {

constexpr bool clearEachPass = ATTRACTOR_CLEAR_EACH_PASS != 0;

}  // namespace

int main() {
  const char* program = clearEachPass ? "attractor" : "attractor-layers";
  // The window's title is the name the desktop's menu shows (its entries'
  // Name), so the running window is found under it.
  const char* title = clearEachPass ? "Chaos Pairs" : "Chaos Pairs (layers)";
  const char* speed = std::getenv("ATTRACTOR_SPEED");  // read once at start, before any other thread
  const attractor::SpeedSetting pace = attractor::speedSetting("ATTRACTOR_SPEED", speed != nullptr ? speed : "");
  if (!pace.refusal.empty()) {
    std::cerr << program << ": " << pace.refusal << "\n";
  }
  std::string error;
  auto machine = attractor::machine::SdlMachine::open(title, error);
  if (!machine) {
    std::cerr << program << ": " << error << "\n";
    return 1;
  }
  if (const std::string silent = machine->startSpeaker(attractor::speakerFilterWanted()); !silent.empty()) {
    std::cerr << program << ": no sound device (" << silent << "); running silently\n";
  }
  attractor::ProgramResult result;
  std::thread logic([&] {
    result = attractor::runProgram(*machine, pace.statementNanos, clearEachPass);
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
