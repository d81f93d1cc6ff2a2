// attractor and attractor-layers: the demo in a window, with the keyboard
// and the speaker. The two differ only in clearEachPass, set at build time.
// The command line and the environment set the pace, the drawing, the
// speaker, full screen, and a session kept (--record) or played back
// (--play; Escape ends it, Pause pauses it): programs/WindowOptions.h.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#if defined(_WIN32)
#include "machine/files/WideNames.h"
#include "machine/win32/ParentConsole.h"
#include "machine/win32/Win32Machine.h"
// After windows.h, which the machine brings.
#include <shellapi.h>
#else
#include "machine/sdl/SdlMachine.h"
#endif
#include "machine/session/SessionPlayer.h"
#include "machine/session/SessionReader.h"
#include "machine/session/SessionRecorder.h"
#include "programs/KeptSessionFile.h"
#include "programs/RunProgram.h"
#include "programs/SessionKeeper.h"
#include "programs/TerminalText.h"
#include "programs/WindowOptions.h"

#ifndef ATTRACTOR_CLEAR_EACH_PASS
#error "build with ATTRACTOR_CLEAR_EACH_PASS set to 1 or 0"
#endif
#ifndef ATTRACTOR_VERSION
#error "build with ATTRACTOR_VERSION set"
#endif

namespace {

using attractor::terminalSafe;
using attractor::WindowCommand;
using attractor::WindowSettings;
#if defined(_WIN32)
using WindowMachine = attractor::machine::Win32Machine;
#else
using WindowMachine = attractor::machine::SdlMachine;
#endif

constexpr bool clearEachPass = ATTRACTOR_CLEAR_EACH_PASS != 0;
constexpr const char* program = clearEachPass ? "attractor" : "attractor-layers";
// The window's title is the name the desktop's menu shows (its entries'
// Name), so the running window is found under it.
constexpr const char* title = clearEachPass ? "Chaos Pairs" : "Chaos Pairs (layers)";
constexpr int kStatusFailed = 1;
constexpr int kStatusBadUsage = 2;
// The session recorded could not be written (the reason said), whatever
// else the program's end would have been.
constexpr int kStatusNotKept = 4;

std::string environment(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read once at start
  return value != nullptr ? value : "";
}

void complain(const std::string& what) {
  std::cerr << program << ": " << what << "\n";
}

// --help, --version or a refused command line, answered without a window.
int answerWithoutWindow(const WindowCommand& command) {
  switch (command.kind) {
    case WindowCommand::Kind::help:
      std::cout << attractor::windowUsage(program);
      return 0;
    case WindowCommand::Kind::version:
      std::cout << program << " " << ATTRACTOR_VERSION << "\n";
      return 0;
    default:
      complain(command.refusal);
      std::cerr << attractor::windowUsage(program);
      return kStatusBadUsage;
  }
}

// The kept session to play, if one is asked for; false when it cannot be
// read or is refused (said why).
bool readSessionToPlay(const WindowSettings& settings, std::optional<attractor::KeptSession>& kept) {
  if (settings.playFile.empty()) {
    return true;
  }
  auto read = attractor::readKeptSessionFile(settings.playFile);
  if (const auto* refusal = std::get_if<std::string>(&read)) {
    complain(terminalSafe(*refusal));
    return false;
  }
  kept = std::move(std::get<attractor::KeptSession>(read));
  if (kept->cutAtLine != 0) {
    complain(terminalSafe(settings.playFile) + ": " + attractor::machine::cutShortNote(kept->cutAtLine));
  }
  if (!settings.recordFile.empty()) {
    complain("a kept session is played, not kept again: " + settings.recordName + " is not used");
  }
  return true;
}

// Begun before the window, so a session that cannot be kept ends nothing;
// what the target holds stays until the new session is whole.
bool beginKeeping(const std::string& recordFile, attractor::SessionKeeper& keeper) {
  if (std::string refusal; !recordFile.empty() && !keeper.begin(recordFile, refusal)) {
    complain(refusal);
    return false;
  }
  return true;
}

std::unique_ptr<WindowMachine> openWindow(const WindowSettings& settings) {
  std::string error;
#if defined(_WIN32)
  auto machine = WindowMachine::open(title, error);  // drawn one way only: on the processor
#else
  auto machine = WindowMachine::open(title, settings.drawing, error);
#endif
  if (!machine) {
    complain(error);
    return nullptr;
  }
  if (settings.fullScreen) {
    machine->toggleFullScreen();
  }
  if (const std::string silent = machine->startSpeaker(settings.speakerFilter); !silent.empty()) {
    complain("no sound device (" + silent + "); running silently");
  }
  return machine;
}

// The machine the logic runs on: the window's own, or a recorder or a
// player standing between it and the logic.
struct LogicSeat {
  attractor::machine::Machine* machine = nullptr;
  std::unique_ptr<attractor::machine::SessionRecorder> recorder;
  std::unique_ptr<attractor::machine::SessionPlayer> player;
  bool clear = clearEachPass;
  std::int64_t statementNanos = 0;
};

LogicSeat seatLogic(WindowMachine& machine, const WindowSettings& settings,
                    std::optional<attractor::KeptSession>& kept) {
  LogicSeat seat{&machine, nullptr, nullptr, clearEachPass, settings.statementNanos};
  if (kept) {
    seat.player = std::make_unique<attractor::machine::SessionPlayer>(
        machine, kept->timeOfDayAtStartSeconds, std::move(kept->inputs), std::move(kept->lates), kept->endNanos);
    machine.onPauseKey([player = seat.player.get()] { player->togglePause(); });
    seat.machine = seat.player.get();
    seat.clear = !kept->layers;
    seat.statementNanos = kept->statementNanos;
  } else if (!settings.recordFile.empty()) {
    seat.recorder = std::make_unique<attractor::machine::SessionRecorder>(
        machine, program, settings.speedText.empty() ? "1" : settings.speedText);
    seat.machine = seat.recorder.get();
  }
  return seat;
}

// The logic on its own thread, the window's events on this one, until the
// logic ends (and its last screen, if it holds one, has been seen).
attractor::ProgramResult runBesideWindow(WindowMachine& machine, const LogicSeat& seat) {
  attractor::ProgramResult result;
  std::thread logic([&] {
    result = attractor::runProgram(*seat.machine, seat.statementNanos, seat.clear);
    machine.logicEnded();
  });
  machine.runWindow([&] { return result.holdScreen; });
  logic.join();
  return result;
}

// False when the session recorded could not be kept (said why).
bool keepRecordedSession(const LogicSeat& seat, attractor::SessionKeeper& keeper) {
  if (std::string refusal; seat.recorder && !keeper.keep(refusal)) {
    complain(refusal);
    return false;
  }
  return true;
}

int finalStatus(const WindowMachine& machine, const LogicSeat& seat, const WindowSettings& settings,
                const attractor::ProgramResult& result) {
  if (seat.player && seat.player->parted()) {
    complain(terminalSafe(settings.playFile) + ": " + attractor::partedNote());
    return kStatusFailed;
  }
  // Stopped by a signal: the status shells expect, 128 + its number.
  if (const int signal = machine.stoppedBySignal(); signal != 0) {
    return 128 + signal;
  }
  return result.status;
}

// The command line's arguments as UTF-8: Windows hands main() its own
// code page's bytes, so there they are read from the UTF-16 command line.
std::vector<std::string> commandArguments(int argc, char** argv) {
#if defined(_WIN32)
  static_cast<void>(argc);
  static_cast<void>(argv);
  std::vector<std::string> arguments;
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count); wide != nullptr) {
    for (int i = 1; i < count; ++i) {
      arguments.push_back(attractor::machine::narrowName(wide[i]));
    }
    LocalFree(static_cast<HLOCAL>(wide));
  }
  return arguments;
#else
  return {argv + 1, argv + argc};
#endif
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Before anything is written: a console that started the program shows
  // its help, version and complaints.
  attractor::machine::useParentConsoleWhereMissing();
#endif
  const std::vector<std::string> arguments = commandArguments(argc, argv);
  const WindowCommand command = attractor::readWindowCommand(arguments, environment);
  if (command.kind != WindowCommand::Kind::run) {
    return answerWithoutWindow(command);
  }
  const WindowSettings& settings = command.settings;
  for (const std::string& note : settings.notes) {
    complain(note);
  }
  std::optional<attractor::KeptSession> kept;
  attractor::SessionKeeper keeper(program);
  if (!readSessionToPlay(settings, kept) || !beginKeeping(kept ? "" : settings.recordFile, keeper)) {
    return kStatusFailed;
  }
  const auto machine = openWindow(settings);
  if (!machine) {
    return kStatusFailed;
  }
  const LogicSeat seat = seatLogic(*machine, settings, kept);
  if (seat.recorder) {
    keeper.follow(*seat.recorder);
  }
  const attractor::ProgramResult result = runBesideWindow(*machine, seat);
  const bool sessionKept = keepRecordedSession(seat, keeper);
  return sessionKept ? finalStatus(*machine, seat, settings, result) : kStatusNotKept;
}
