// attractor-sim: runs the program's logic on the virtual machine, driven by
// a script, with no window and no sound device.
//   attractor-sim [--layers] [--clock SECONDS] [--speed FACTOR|max]
//                 [--limit SECONDS] [--tones FILE] [--wav FILE]
//                 [--trace FILE] [--gif FILE] [--fps N] SCRIPT
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/display/FrameRenderer.h"
#include "machine/display/PngFile.h"
#include "machine/files/BoundedRead.h"
#include "machine/files/ReplacedFile.h"
#include "machine/sound/SpeakerRecording.h"
#include "machine/virtual/LateReadings.h"
#include "machine/virtual/ScreenDumps.h"
#include "machine/virtual/VirtualMachine.h"
#include "programs/RunProgram.h"
#include "programs/SpeakerSwitch.h"
#include "programs/TerminalText.h"
#include "programs/sim/GifRecording.h"
#include "programs/sim/OutputFiles.h"
#include "programs/sim/SimNumbers.h"
#include "programs/sim/SimOptions.h"
#include "programs/sim/SimScript.h"
#include "programs/sim/StepTrace.h"
#include "services/text/KeyQueue.h"
#include "services/time/Pace.h"
#include "services/time/TickClock.h"

namespace {

using attractor::terminalSafe;
using attractor::machine::VirtualMachine;
using attractor::sim::DumpKind;
using attractor::sim::SimOptions;

constexpr int kStatusBadUsage = 2;
constexpr int kStatusLimit = 3;
constexpr int kWavSampleRate = 48000;

int usage(const std::string& why) {
  std::cerr << "attractor-sim: " << terminalSafe(why) << "\n" << attractor::sim::kUsage << "\n";
  return kStatusBadUsage;
}

// One line of the simulator's own on standard error, its bytes made safe.
void complain(const std::string& what) {
  std::cerr << "attractor-sim: " << terminalSafe(what) << "\n";
}

std::string scriptName(const SimOptions& options) {
  return options.script == "-" ? std::string("from standard input") : options.script;
}

// The script read (never more than the bound) and parsed; nothing after
// saying why it cannot be.
std::optional<attractor::sim::Script> readScript(const SimOptions& options) {
  std::string text;
  std::string reason;
  switch (attractor::machine::readBounded(options.script, text, reason)) {
    case attractor::machine::ReadOutcome::tooLarge:
      complain("the script " + scriptName(options) + " is larger than " + attractor::machine::kMostBytesReadText +
               ", the most a script or kept session may hold");
      return std::nullopt;
    case attractor::machine::ReadOutcome::failed:
      complain("cannot read the script " + scriptName(options) + " (" + reason + ")");
      return std::nullopt;
    default:
      break;
  }
  std::istringstream in(text);
  auto parsed = attractor::sim::parseSessionScript(in);
  if (const auto* error = std::get_if<attractor::sim::ScriptError>(&parsed)) {
    complain(options.script + ":" + std::to_string(error->lineNumber) + ": " + error->message);
    return std::nullopt;
  }
  return std::get<attractor::sim::Script>(std::move(parsed));
}

const char* dumpName(DumpKind kind) {
  switch (kind) {
    case DumpKind::text:
      return "text";
    case DumpKind::attrs:
      return "attrs";
    case DumpKind::pixels:
      return "pixels";
    default:
      return "shot";
  }
}

// Every file the session will write, named as the user asked for it.
std::vector<attractor::sim::NamedOutput> outputsOf(const SimOptions& options,
                                                   const std::vector<attractor::sim::ScriptLine>& lines) {
  std::vector<attractor::sim::NamedOutput> outputs;
  for (const auto& [what, path] : {std::pair{"--trace", &options.traceFile}, std::pair{"--gif", &options.gifFile},
                                   std::pair{"--tones", &options.tonesFile}, std::pair{"--wav", &options.wavFile}}) {
    if (!path->empty()) {
      outputs.push_back({what, *path});
    }
  }
  for (const auto& line : lines) {
    if (const auto* dump = std::get_if<std::pair<DumpKind, std::string>>(&line.action)) {
      outputs.push_back({"line " + std::to_string(line.lineNumber) + "'s " + dumpName(dump->first), dump->second});
    }
  }
  return outputs;
}

// Before anything is opened: no output over the script or another, and
// every one writable.
bool outputsWritable(const SimOptions& options, const attractor::sim::Script& script) {
  const std::string problem = attractor::sim::refusedOutput(options.script, outputsOf(options, script.lines));
  if (!problem.empty()) {
    complain(problem);
  }
  return problem.empty();
}

// A kept session replays as it was played, or not at all.
bool takeSessionSettings(SimOptions& options, const attractor::sim::Script& script) {
  if (!script.session) {
    return true;
  }
  if (options.setsSession) {
    usage("a kept session sets its own program, clock and speed: drop --layers, --clock and --speed");
    return false;
  }
  options.layers = script.session->layers;
  options.clockSeconds = static_cast<double>(script.session->startNanosOfDay) / 1e9;
  options.statementNanos = *attractor::services::statementNanosForSpeed(script.session->speed);
  if (!options.limitGiven && !script.lines.empty()) {
    options.limitSeconds += static_cast<double>(script.lines.back().atNanos) / 1e9;
  }
  if (script.cutAtLine != 0) {
    complain(options.script + ": " + attractor::machine::cutShortNote(script.cutAtLine));
    if (!options.limitGiven) {
      options.limitSeconds = static_cast<double>(script.endNanos) / 1e9;
      options.endsCutShort = true;
    }
  }
  return true;
}

// The recordings that follow the whole session, opened before it runs so
// a bad one ends nothing.
struct Recordings {
  attractor::sim::StepTrace trace;
  attractor::sim::GifRecording gif;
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
  static attractor::machine::DisplaySnapshot snapshot;
  vm.display().snapshot(snapshot, true);
  if (kind == DumpKind::shot) {
    attractor::machine::Image image;
    attractor::machine::renderFrame(snapshot, attractor::machine::blinkPhaseAt(vm.nowNanos()), image);
    const std::vector<unsigned char> png = attractor::machine::encodePng(image);
    return {png.begin(), png.end()};
  }
  std::ostringstream out;
  switch (kind) {
    case DumpKind::text:
      attractor::machine::writeTextDump(snapshot, out);
      break;
    case DumpKind::attrs:
      attractor::machine::writeAttributeDump(snapshot, out);
      break;
    default:
      attractor::machine::writePlanePgm(snapshot, out);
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
    static attractor::machine::DisplaySnapshot snapshot;
    m.display().snapshot(snapshot, true);
    recordings.gif.addFrame(snapshot, attractor::machine::blinkPhaseAt(m.nowNanos()));
    scheduleGifFrame(m, recordings, fps);
  });
}

// What the run tells the outputs: whether one failed (named when it
// fails; the others are still written), and the kept session's late
// readings with their lines in the script.
struct RunState {
  bool outputFailed = false;
  std::vector<attractor::machine::LateReadings::Reading> lateReadings;
  std::vector<int> lateLines;
  bool parted = false;  // the replay left its session
};

// Every line of the script at its moment of virtual time.
void scheduleScript(VirtualMachine& vm, const attractor::sim::Script& script, const SimOptions& options,
                    RunState& state) {
  for (const auto& line : script.lines) {
    if (const auto* input = std::get_if<attractor::machine::SessionInput>(&line.action)) {
      vm.schedule(line.atNanos, VirtualMachine::ActionKind::input, [input = *input](VirtualMachine& m) {
        for (const auto& press : input.presses) {
          static_cast<void>(m.deliverPress(press));
        }
        if (input.close) {
          m.requestClose();
        }
      });
    } else if (const auto* late = std::get_if<attractor::sim::LateReading>(&line.action)) {
      state.lateReadings.push_back({line.atNanos, late->ordinal, late->lateNanos});
      state.lateLines.push_back(line.lineNumber);
    } else if (const auto* keys = std::get_if<std::vector<attractor::sim::ScriptKey>>(&line.action)) {
      vm.schedule(line.atNanos, VirtualMachine::ActionKind::input,
                  [keys = *keys, number = line.lineNumber, &options](VirtualMachine& m) {
                    std::size_t lost = 0;
                    for (const auto& key : keys) {
                      const auto outcome = key.composedCode != 0
                                               ? m.deliverPress(attractor::machine::composedPress(key.composedCode))
                                               : m.pressKey(key.makeCode, key.modifiers, key.keypad);
                      lost += outcome == attractor::machine::PressOutcome::lost;
                    }
                    // The presses of one line arrive together, as on the PC, where
                    // a full queue loses them; the script's author is told.
                    if (lost > 0) {
                      complain(options.script + ":" + std::to_string(number) + ": " + std::to_string(lost) + " of " +
                               std::to_string(keys.size()) + " key presses lost: the key queue holds " +
                               std::to_string(attractor::services::KeyQueue::kDepth) +
                               " (split the line with wait lines)");
                    }
                  });
    } else {
      const auto& [kind, path] = std::get<std::pair<DumpKind, std::string>>(line.action);
      vm.schedule(line.atNanos, VirtualMachine::ActionKind::observation,
                  [kind = kind, path = path, number = line.lineNumber, &state, &options](VirtualMachine& m) {
                    const std::string bytes = dumpBytes(m, kind);
                    std::string reason = attractor::machine::kNotEncoded;
                    if (bytes.empty() || !attractor::machine::replaceFile(path, bytes, reason)) {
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
  attractor::machine::LateReadings logicMachine(vm, std::move(state.lateReadings));
  int status = 0;
  std::optional<std::size_t> missed;
  try {
    status = attractor::runProgram(logicMachine, options.statementNanos, !options.layers, nullptr,
                                   options.traceFile.empty() ? nullptr : &recordings.trace)
                 .status;
  } catch (const attractor::machine::VirtualTimeLimitReached&) {
    status = options.endsCutShort ? 0 : kStatusLimit;
  } catch (const attractor::machine::SessionDiverged& diverged) {
    missed = diverged.reading;
  }
  if (!missed) {
    missed = logicMachine.missedBefore(vm.nowNanos());
  }
  if (missed) {
    complain(options.script + ":" + std::to_string(state.lateLines[*missed]) +
             ": the replay never met this late reading: the session was kept by a program that decides "
             "differently, and is not replayed further");
    status = kStatusBadUsage;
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
    const attractor::services::TickClock clock(vm);
    const auto tones = attractor::machine::soundedTones(vm.speakerLog(), clock.unitAt(0), clock.unitAt(vm.nowNanos()));
    std::ostringstream log;
    attractor::machine::writeToneLog(tones, log);
    if (!attractor::machine::replaceFile(options.tonesFile, log.str(), reason)) {
      complain("cannot write the tone log " + options.tonesFile + " (" + reason + ")");
      whole = false;
    }
  }
  if (!options.wavFile.empty()) {
    const char* speaker = std::getenv("ATTRACTOR_SPEAKER");
    const attractor::SpeakerSetting setting =
        attractor::speakerSetting("ATTRACTOR_SPEAKER", speaker != nullptr ? speaker : "");
    if (!setting.refusal.empty()) {
      complain(setting.refusal);
    }
    if (!attractor::machine::writeSpeakerWav(vm.speakerLog(), vm.nowNanos(), options.wavFile, kWavSampleRate,
                                             setting.filter, reason)) {
      complain("cannot write the sound recording " + options.wavFile + " (" + reason + ")");
      whole = false;
    }
  }
  return whole;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "--help")) {
    std::cout << (args[0] == "--help" ? std::string(attractor::sim::kHelp)
                                      : std::string("attractor-sim ") + ATTRACTOR_VERSION + "\n");
    return 0;
  }
  SimOptions options;
  if (const std::string problem = attractor::sim::parseOptions(args, options); !problem.empty()) {
    return usage(problem);
  }
  // A reader that goes away (a closed pipe) fails that output, named, as a
  // full disk does; it does not end the program.
  std::signal(SIGPIPE, SIG_IGN);

  auto script = readScript(options);
  if (!script || !outputsWritable(options, *script) || !takeSessionSettings(options, *script)) {
    return kStatusBadUsage;
  }
  Recordings recordings;
  if (!recordings.open(options)) {
    return kStatusBadUsage;
  }
  VirtualMachine vm(options.clockSeconds, attractor::sim::nanosOf(options.limitSeconds));
  // Unpaced, the logic's waits for a key cost no statements (see README);
  // a kept session's logic polled for them, as the window and the page do,
  // and its replay polls as often, so what it shows stays the same.
  vm.setSkipsIdleWaits(!script->session && options.statementNanos == attractor::services::kMaxSpeedStatementNanos);
  if (!options.gifFile.empty()) {
    scheduleGifFrame(vm, recordings, options.framesPerSecond);
  }
  RunState state;
  scheduleScript(vm, *script, options, state);
  const int status = runSession(vm, options, recordings, state);

  recordings.ended = true;
  // Dumps scheduled after the end see its last screen; after a parting,
  // the moments they were meant for never came.
  if (!state.parted) {
    vm.runRemainingObservations();
  }
  const bool whole = finishOutputs(vm, options, recordings);
  return whole && !state.outputFailed ? status : kStatusBadUsage;
}
