// attractor and attractor-layers: the demo in a window, with the keyboard
// and the speaker. The two differ only in clearEachPass, set at build time.
// ATTRACTOR_RECORD=FILE keeps the session in FILE; ATTRACTOR_PLAY=FILE
// plays a kept session back (Escape ends it, Pause pauses it).
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "machine/sdl/SdlMachine.h"
#include "machine/session/SessionPlayer.h"
#include "machine/session/SessionRecorder.h"
#include "programs/DrawingSetting.h"
#include "programs/KeptSessionFile.h"
#include "programs/RunProgram.h"
#include "programs/SpeakerSwitch.h"
#include "programs/SpeedSetting.h"
#include "programs/TerminalText.h"

#ifndef ATTRACTOR_CLEAR_EACH_PASS
#error "build with ATTRACTOR_CLEAR_EACH_PASS set to 1 or 0"
#endif

namespace {

constexpr bool clearEachPass = ATTRACTOR_CLEAR_EACH_PASS != 0;

std::string environment(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read once at start
  return value != nullptr ? value : "";
}

}  // namespace

int main() {
  const char* program = clearEachPass ? "attractor" : "attractor-layers";
  // The window's title is the name the desktop's menu shows (its entries'
  // Name), so the running window is found under it.
  const char* title = clearEachPass ? "Chaos Pairs" : "Chaos Pairs (layers)";
  std::string speedText = environment("ATTRACTOR_SPEED");
  const attractor::SpeedSetting pace = attractor::speedSetting("ATTRACTOR_SPEED", speedText);
  if (!pace.refusal.empty()) {
    std::cerr << program << ": " << pace.refusal << "\n";
    speedText.clear();
  }
  const std::string recordFile = environment("ATTRACTOR_RECORD");
  const std::string playFile = environment("ATTRACTOR_PLAY");
  std::optional<attractor::KeptSession> kept;
  if (!playFile.empty()) {
    std::ifstream in(playFile, std::ios::binary);
    if (!in) {
      std::cerr << program << ": cannot read the kept session " << attractor::terminalSafe(playFile) << "\n";
      return 1;
    }
    auto read = attractor::readKeptSession(in);
    if (const auto* refusal = std::get_if<std::string>(&read)) {
      std::cerr << program << ": " << attractor::terminalSafe(playFile) << ": " << attractor::terminalSafe(*refusal)
                << "\n";
      return 1;
    }
    kept = std::move(std::get<attractor::KeptSession>(read));
    if (!recordFile.empty()) {
      std::cerr << program << ": a kept session is played, not kept again: ATTRACTOR_RECORD is not used\n";
    }
  }
  // Tried before the window, so a file that cannot be written ends nothing;
  // opened to append, so what it holds stays until the new session is done.
  const bool recording = !kept && !recordFile.empty();
  if (recording && !std::ofstream(recordFile, std::ios::binary | std::ios::app)) {
    std::cerr << program << ": cannot write the session to " << attractor::terminalSafe(recordFile) << "\n";
    return 1;
  }
  const attractor::SpeakerSetting speaker =
      attractor::speakerSetting("ATTRACTOR_SPEAKER", environment("ATTRACTOR_SPEAKER"));
  if (!speaker.refusal.empty()) {
    std::cerr << program << ": " << speaker.refusal << "\n";
  }
  const attractor::DrawingSetting drawing =
      attractor::drawingSetting("ATTRACTOR_DRAWING", environment("ATTRACTOR_DRAWING"));
  if (!drawing.refusal.empty()) {
    std::cerr << program << ": " << drawing.refusal << "\n";
  }
  std::string error;
  auto machine = attractor::machine::SdlMachine::open(title, drawing.drawing, error);
  if (!machine) {
    std::cerr << program << ": " << error << "\n";
    return 1;
  }
  if (const std::string silent = machine->startSpeaker(speaker.filter); !silent.empty()) {
    std::cerr << program << ": no sound device (" << silent << "); running silently\n";
  }
  attractor::machine::Machine* logicMachine = machine.get();
  std::unique_ptr<attractor::machine::SessionRecorder> recorder;
  std::unique_ptr<attractor::machine::SessionPlayer> player;
  bool clear = clearEachPass;
  std::int64_t statementNanos = pace.statementNanos;
  if (kept) {
    player = std::make_unique<attractor::machine::SessionPlayer>(*machine, kept->timeOfDayAtStartSeconds,
                                                                 std::move(kept->inputs), std::move(kept->lates));
    machine->onPauseKey([&player] { player->togglePause(); });
    logicMachine = player.get();
    clear = !kept->layers;
    statementNanos = kept->statementNanos;
  } else if (recording) {
    recorder =
        std::make_unique<attractor::machine::SessionRecorder>(*machine, program, speedText.empty() ? "1" : speedText);
    logicMachine = recorder.get();
  }
  attractor::ProgramResult result;
  std::thread logic([&] {
    result = attractor::runProgram(*logicMachine, statementNanos, clear);
    machine->logicEnded();
  });
  machine->runWindow([&] { return result.holdScreen; });
  logic.join();
  if (recorder) {
    std::ofstream record(recordFile, std::ios::binary | std::ios::trunc);
    record << recorder->sessionText();
    record.close();
    if (!record) {
      std::cerr << program << ": the session could not be written to " << attractor::terminalSafe(recordFile) << "\n";
    }
  }
  if (player && player->parted()) {
    std::cerr << program << ": " << attractor::terminalSafe(playFile)
              << ": the playback parted from the session (it was kept by a program that decides differently) and was "
                 "ended there\n";
    return 1;
  }
  // Stopped by a signal: the status shells expect, 128 + its number.
  if (const int signal = machine->stoppedBySignal(); signal != 0) {
    return 128 + signal;
  }
  return result.status;
}
