#include "programs/sim/SimRun.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/display/FrameRenderer.h"
#include "machine/display/PngFile.h"
#include "machine/files/ReplacedFile.h"
#include "machine/sound/SpeakerRecording.h"
#include "machine/virtual/LateReadings.h"
#include "machine/virtual/ScreenDumps.h"
#include "machine/virtual/VirtualMachine.h"
#include "programs/RunProgram.h"
#include "programs/SpeakerSwitch.h"
#include "programs/TerminalText.h"
#include "programs/sim/GifRecording.h"
#include "programs/sim/SimNumbers.h"
#include "programs/sim/StepTrace.h"
#include "services/text/KeyQueue.h"
#include "services/time/Pace.h"
#include "services/time/TickClock.h"

namespace attractor::sim {

namespace {

using machine::VirtualMachine;

constexpr int kStatusFailed = 2;
constexpr int kStatusLimit = 3;
constexpr int kWavSampleRate = 48000;

// The recordings that follow the whole session, opened before it runs so
// a bad one ends nothing.
struct Recordings {
  StepTrace trace;
  GifRecording gif;
  bool ended = false;  // the frames end with the session

  bool open(const SimOptions& options) {
    std::string reason;
    const auto waiting = [&options] { complain("waiting for a reader of the FIFO " + options.traceFile); };
    if (!options.traceFile.empty() && !trace.open(options.traceFile, reason, waiting)) {
      complain("cannot write the trace " + options.traceFile + " (" + reason + ")");
      return false;
    }
    if (!options.gifFile.empty() && !gif.open(options.gifFile, options.framesPerSecond, reason)) {
      complain("cannot write the recording " + options.gifFile + " (" + reason + ")");
      return false;
    }
    return true;
  }
};

// The screen now, in the form the dump asks for.
std::string dumpBytes(VirtualMachine& vm, DumpKind kind) {
  static machine::DisplaySnapshot snapshot;
  vm.display().snapshot(snapshot, true);
  if (kind == DumpKind::shot) {
    machine::Image image;
    machine::renderFrame(snapshot, machine::blinkPhaseAt(vm.nowNanos()), image);
    const std::vector<unsigned char> png = machine::encodePng(image);
    return {png.begin(), png.end()};
  }
  std::ostringstream out;
  switch (kind) {
    case DumpKind::text:
      machine::writeTextDump(snapshot, out);
      break;
    case DumpKind::attrs:
      machine::writeAttributeDump(snapshot, out);
      break;
    default:
      machine::writePlanePgm(snapshot, out);
      break;
  }
  return std::move(out).str();
}

// Frame k of the recording at k / fps seconds of virtual time; each frame
// schedules the next until the session has ended.
void scheduleGifFrame(VirtualMachine& vm, Recordings& recordings, int fps) {
  const auto at = static_cast<std::int64_t>(std::llround(recordings.gif.frames() * 1e9 / fps));
  vm.schedule(at, VirtualMachine::ActionKind::observation, [&recordings, fps](VirtualMachine& m) {
    if (recordings.ended) {
      return;
    }
    recordings.gif.addFrame(m.display(), m.nowNanos());
    scheduleGifFrame(m, recordings, fps);
  });
}

// What the run tells the outputs: whether one failed (named when it
// fails; the others are still written), and the kept session's late
// readings with their lines in the script.
struct RunState {
  bool outputFailed = false;
  std::vector<machine::LateReadings::Reading> lateReadings;
  std::vector<int> lateLines;
  bool parted = false;  // the replay left its session
};

// Every line of the script at its moment of virtual time.
void scheduleScript(VirtualMachine& vm, const Script& script, const SimOptions& options, RunState& state) {
  for (const auto& line : script.lines) {
    if (const auto* input = std::get_if<machine::SessionInput>(&line.action)) {
      vm.schedule(line.atNanos, VirtualMachine::ActionKind::input, [input = *input](VirtualMachine& m) {
        for (const auto& press : input.presses) {
          static_cast<void>(m.deliverPress(press));
        }
        if (input.close) {
          m.requestClose();
        }
      });
    } else if (const auto* late = std::get_if<LateReading>(&line.action)) {
      state.lateReadings.push_back({line.atNanos, late->ordinal, late->lateNanos});
      state.lateLines.push_back(line.lineNumber);
    } else if (const auto* keys = std::get_if<std::vector<ScriptKey>>(&line.action)) {
      vm.schedule(line.atNanos, VirtualMachine::ActionKind::input,
                  [keys = *keys, number = line.lineNumber, &options](VirtualMachine& m) {
                    std::size_t lost = 0;
                    for (const auto& key : keys) {
                      const auto outcome = key.composedCode != 0
                                               ? m.deliverPress(machine::composedPress(key.composedCode))
                                               : m.pressKey(key.makeCode, key.modifiers, key.keypad);
                      lost += outcome == machine::PressOutcome::lost;
                    }
                    // The presses of one line arrive together, as on the PC, where
                    // a full queue loses them; the script's author is told.
                    if (lost > 0) {
                      complain(options.script + ":" + std::to_string(number) + ": " + std::to_string(lost) + " of " +
                               std::to_string(keys.size()) + " key presses lost: the key queue holds " +
                               std::to_string(services::KeyQueue::kDepth) + " (split the line with wait lines)");
                    }
                  });
    } else {
      const auto& [kind, path] = std::get<std::pair<DumpKind, std::string>>(line.action);
      vm.schedule(line.atNanos, VirtualMachine::ActionKind::observation,
                  [kind = kind, path = path, number = line.lineNumber, &state, &options](VirtualMachine& m) {
                    const std::string bytes = dumpBytes(m, kind);
                    std::string reason = machine::kNotEncoded;
                    if (bytes.empty() || !machine::replaceFile(path, bytes, reason)) {
                      std::string what = options.script + ":" + std::to_string(number) + ": cannot write ";
                      what.append(path).append(" (").append(reason).append(")");
                      complain(what);
                      state.outputFailed = true;
                    }
                  });
    }
  }
}

// The program run to its end; its status, or the status of a replay that
// parted from its session (said here, and `parted` set).
int runSession(VirtualMachine& vm, const SimOptions& options, Recordings& recordings, RunState& state) {
  machine::LateReadings logicMachine(vm, std::move(state.lateReadings));
  int status = 0;
  std::optional<std::size_t> missed;
  try {
    status = runProgram(logicMachine, options.statementNanos, !options.layers, nullptr,
                        options.traceFile.empty() ? nullptr : &recordings.trace)
                 .status;
  } catch (const machine::VirtualTimeLimitReached&) {
    status = options.endsCutShort ? 0 : kStatusLimit;
  } catch (const machine::SessionDiverged& diverged) {
    missed = diverged.reading;
  }
  if (!missed) {
    missed = logicMachine.missedBefore(vm.nowNanos());
  }
  if (missed) {
    complain(options.script + ":" + std::to_string(state.lateLines[*missed]) +
             ": the replay never met this late reading: the session was kept by a program that decides "
             "differently, and is not replayed further");
    status = kStatusFailed;
    state.parted = true;
  }
  return status;
}

// The outputs of the session (or of its part that replayed) put in their
// places; false when one could not be, each named.
bool finishOutputs(VirtualMachine& vm, const SimOptions& options, Recordings& recordings) {
  bool whole = true;
  std::string reason;
  if (!options.traceFile.empty() && !recordings.trace.close()) {
    complain("cannot write the trace " + options.traceFile + " (" + recordings.trace.failure() + ")");
    whole = false;
  }
  if (!options.gifFile.empty() && !recordings.gif.close(reason)) {
    complain("cannot write the recording " + options.gifFile + " (" + reason + ")");
    whole = false;
  }
  if (!options.tonesFile.empty()) {
    const services::TickClock clock(vm);
    const auto tones = machine::soundedTones(vm.speakerLog(), clock.unitAt(0), clock.unitAt(vm.nowNanos()));
    std::ostringstream log;
    machine::writeToneLog(tones, log);
    if (!machine::replaceFile(options.tonesFile, log.str(), reason)) {
      complain("cannot write the tone log " + options.tonesFile + " (" + reason + ")");
      whole = false;
    }
  }
  if (!options.wavFile.empty()) {
    const char* speaker = std::getenv("ATTRACTOR_SPEAKER");
    const SpeakerSetting setting = speakerSetting("ATTRACTOR_SPEAKER", speaker != nullptr ? speaker : "");
    if (!setting.refusal.empty()) {
      complain(setting.refusal);
    }
    if (!machine::writeSpeakerWav(vm.speakerLog(), vm.nowNanos(), options.wavFile, kWavSampleRate, setting.filter,
                                  reason)) {
      complain("cannot write the sound recording " + options.wavFile + " (" + reason + ")");
      whole = false;
    }
  }
  return whole;
}

}  // namespace

void complain(const std::string& what) {
  std::cerr << "attractor-sim: " << terminalSafe(what) << "\n";
}

int runScript(const SimOptions& options, const Script& script) {
  Recordings recordings;
  if (!recordings.open(options)) {
    return kStatusFailed;
  }
  VirtualMachine vm(options.clockSeconds, nanosOf(options.limitSeconds));
  // Unpaced, the logic's waits for a key cost no statements (see README);
  // a kept session's logic polled for them, as the window and the page do,
  // and its replay polls as often, so what it shows stays the same.
  vm.setSkipsIdleWaits(!script.session && options.statementNanos == services::kMaxSpeedStatementNanos);
  if (!options.gifFile.empty()) {
    scheduleGifFrame(vm, recordings, options.framesPerSecond);
  }
  RunState state;
  scheduleScript(vm, script, options, state);
  const int status = runSession(vm, options, recordings, state);

  recordings.ended = true;
  // Dumps scheduled after the end see its last screen; after a parting,
  // the moments they were meant for never came.
  if (!state.parted) {
    vm.runRemainingObservations();
  }
  const bool whole = finishOutputs(vm, options, recordings);
  return whole && !state.outputFailed ? status : kStatusFailed;
}

}  // namespace attractor::sim
