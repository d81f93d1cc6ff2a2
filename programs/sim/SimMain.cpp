// attractor-sim: runs the program's logic on the virtual machine, driven by
// a script, with no window and no sound device.
//   attractor-sim [--layers] [--clock SECONDS] [--speed FACTOR|max]
//                 [--limit SECONDS] [--tones FILE] [--wav FILE]
//                 [--trace FILE] [--gif FILE] [--fps N] SCRIPT
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "machine/FrameRenderer.h"
#include "machine/PngFile.h"
#include "machine/SpeakerRecording.h"
#include "machine/virtual/LateReadings.h"
#include "machine/virtual/ScreenDumps.h"
#include "machine/virtual/VirtualMachine.h"
#include "programs/RunProgram.h"
#include "programs/SpeakerSwitch.h"
#include "programs/sim/GifRecording.h"
#include "programs/sim/SimScript.h"
#include "programs/sim/StepTrace.h"
#include "services/KeyQueue.h"
#include "services/Pace.h"
#include "services/TickClock.h"

namespace {

using attractor::machine::VirtualMachine;
using attractor::sim::DumpKind;

constexpr int kStatusBadUsage = 2;
constexpr int kStatusLimit = 3;
constexpr int kWavSampleRate = 48000;

struct SimOptions {
  bool setsSession = false;  // --layers, --clock or --speed given
  bool limitGiven = false;
  bool layers = false;
  double clockSeconds = 0;
  std::int64_t statementNanos = attractor::services::kDefaultStatementNanos;
  double limitSeconds = 600;
  std::string tonesFile;
  std::string wavFile;
  std::string traceFile;
  std::string gifFile;
  int framesPerSecond = 10;
  std::string script;
};

int usage(const std::string& why) {
  std::cerr << "attractor-sim: " << why
            << "\nusage: attractor-sim [--layers] [--clock SECONDS] [--speed FACTOR|max] [--limit SECONDS]"
               " [--tones FILE] [--wav FILE] [--trace FILE] [--gif FILE] [--fps N] SCRIPT\n";
  return kStatusBadUsage;
}

std::optional<double> parseNonNegative(const std::string& text) {
  try {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    if (used == text.size() && std::isfinite(value) && value >= 0) {
      return value;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Fills options from the command line; returns an error message or "".
std::string parseOptions(const std::vector<std::string>& args, SimOptions& options) {
  bool haveScript = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        return std::nullopt;
      }
      return args[++i];
    };
    options.setsSession |= arg == "--layers" || arg == "--clock" || arg == "--speed";
    options.limitGiven |= arg == "--limit";
    if (arg == "--layers") {
      options.layers = true;
    } else if (arg == "--clock" || arg == "--limit") {
      const auto text = value();
      const auto seconds = text ? parseNonNegative(*text) : std::nullopt;
      if (!seconds || (arg == "--clock" && *seconds >= 86400)) {
        return arg + " needs a number of seconds";
      }
      (arg == "--clock" ? options.clockSeconds : options.limitSeconds) = *seconds;
    } else if (arg == "--speed") {
      const auto text = value();
      const auto nanos = text ? attractor::services::statementNanosForSpeed(*text) : std::nullopt;
      if (!nanos) {
        return "--speed needs a factor of 0.01 or more, or max";
      }
      options.statementNanos = *nanos;
    } else if (arg == "--tones" || arg == "--wav" || arg == "--trace" || arg == "--gif") {
      const auto text = value();
      if (!text || text->empty()) {
        return arg + " needs a file name";
      }
      (arg == "--tones"   ? options.tonesFile
       : arg == "--wav"   ? options.wavFile
       : arg == "--trace" ? options.traceFile
                          : options.gifFile) = *text;
    } else if (arg == "--fps") {
      const auto text = value();
      int fps = 0;
      const char* end = text ? text->data() + text->size() : nullptr;
      if (!text || std::from_chars(text->data(), end, fps).ptr != end || fps < 1 ||
          fps > attractor::sim::GifRecording::kMostFramesPerSecond) {
        return "--fps needs a whole number of frames a second from 1 to 100";
      }
      options.framesPerSecond = fps;
    } else if (!haveScript && (arg == "-" || arg.rfind("--", 0) != 0)) {
      options.script = arg;
      haveScript = true;
    } else {
      return "unexpected argument '" + arg + "'";
    }
  }
  return haveScript ? "" : "no script given";
}

bool writeDump(VirtualMachine& vm, DumpKind kind, const std::string& path) {
  static attractor::machine::DisplaySnapshot snapshot;
  vm.display().snapshot(snapshot, true);
  if (kind == DumpKind::shot) {
    attractor::machine::Image image;
    attractor::machine::renderFrame(snapshot, attractor::machine::blinkPhaseAt(vm.nowNanos()), image);
    return attractor::machine::writePng(path, image);
  }
  std::ofstream out(path, std::ios::binary);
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
  return static_cast<bool>(out);
}

// Frame k of the recording at k / fps seconds of virtual time; each frame
// schedules the next until the session has ended.
void scheduleGifFrame(VirtualMachine& vm, attractor::sim::GifRecording& gif, int fps, const bool& ended) {
  const auto at = static_cast<std::int64_t>(std::llround(gif.frames() * 1e9 / fps));
  vm.schedule(at, VirtualMachine::ActionKind::observation, [&gif, fps, &ended](VirtualMachine& m) {
    if (ended) {
      return;
    }
    static attractor::machine::DisplaySnapshot snapshot;
    m.display().snapshot(snapshot, true);
    gif.addFrame(snapshot, attractor::machine::blinkPhaseAt(m.nowNanos()));
    scheduleGifFrame(m, gif, fps, ended);
  });
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "attractor-sim " << ATTRACTOR_VERSION << "\n";
    return 0;
  }
  if (args.size() == 1 && args[0] == "--help") {
    std::cout << "usage: attractor-sim [--layers] [--clock SECONDS] [--speed FACTOR|max] [--limit SECONDS]\n"
                 "                     [--tones FILE] [--wav FILE] [--trace FILE] [--gif FILE] [--fps N] SCRIPT\n"
                 "Runs the demo's logic headless on virtual time, driven by SCRIPT (- for standard input),\n"
                 "whose lines are: wait SECONDS, key NAME..., type TEXT, and text|attrs|pixels|shot FILE.\n"
                 "Exit status: the program's own, 3 when --limit cut the session off, 2 for a bad\n"
                 "command line or script line. See attractor-sim(6).\n";
    return 0;
  }
  if (const std::string problem = parseOptions(args, options); !problem.empty()) {
    return usage(problem);
  }

  std::ifstream file;
  std::istream* in = &std::cin;
  if (options.script != "-") {
    file.open(options.script);
    if (!file) {
      return usage("cannot read script " + options.script);
    }
    in = &file;
  }
  auto parsed = attractor::sim::parseSessionScript(*in);
  if (const auto* error = std::get_if<attractor::sim::ScriptError>(&parsed)) {
    std::cerr << "attractor-sim: " << options.script << ":" << error->lineNumber << ": " << error->message << "\n";
    return kStatusBadUsage;
  }
  const auto& script = std::get<attractor::sim::Script>(parsed);
  if (script.session) {
    // A kept session replays as it was played, or not at all.
    if (options.setsSession) {
      return usage("a kept session sets its own program, clock and speed: drop --layers, --clock and --speed");
    }
    options.layers = script.session->layers;
    options.clockSeconds = static_cast<double>(script.session->startNanosOfDay) / 1e9;
    options.statementNanos = *attractor::services::statementNanosForSpeed(script.session->speed);
    if (!options.limitGiven && !script.lines.empty()) {
      options.limitSeconds += static_cast<double>(script.lines.back().atNanos) / 1e9;
    }
  }

  // The recordings' files are opened first, so a bad one ends nothing.
  attractor::sim::StepTrace trace;
  attractor::sim::GifRecording gif;
  std::string openError;
  if (!options.traceFile.empty() && !trace.open(options.traceFile, openError)) {
    return usage(openError);
  }
  if (!options.gifFile.empty() && !gif.open(options.gifFile, options.framesPerSecond, openError)) {
    return usage(openError);
  }

  VirtualMachine vm(options.clockSeconds, std::llround(options.limitSeconds * 1e9));
  bool sessionEnded = false;
  if (!options.gifFile.empty()) {
    scheduleGifFrame(vm, gif, options.framesPerSecond, sessionEnded);
  }
  bool dumpFailed = false;
  std::vector<attractor::machine::LateReadings::Reading> lateReadings;
  std::vector<int> lateLines;  // their lines in the script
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
      lateReadings.push_back({line.atNanos, late->ordinal, late->lateNanos});
      lateLines.push_back(line.lineNumber);
    } else if (const auto* keys = std::get_if<std::vector<attractor::sim::ScriptKey>>(&line.action)) {
      vm.schedule(line.atNanos, VirtualMachine::ActionKind::input,
                  [keys = *keys, number = line.lineNumber, &options](VirtualMachine& m) {
                    std::size_t lost = 0;
                    for (const auto& key : keys) {
                      lost +=
                          m.pressKey(key.makeCode, key.modifiers, key.keypad) == attractor::machine::PressOutcome::lost;
                    }
                    // The presses of one line arrive together, as on the PC, where
                    // a full queue loses them; the script's author is told.
                    if (lost > 0) {
                      std::cerr << "attractor-sim: " << options.script << ":" << number << ": " << lost << " of "
                                << keys.size() << " key presses lost: the key queue holds "
                                << attractor::services::KeyQueue::kDepth << " (split the line with wait lines)\n";
                    }
                  });
    } else {
      const auto& [kind, path] = std::get<std::pair<DumpKind, std::string>>(line.action);
      vm.schedule(line.atNanos, VirtualMachine::ActionKind::observation,
                  [kind = kind, path = path, number = line.lineNumber, &dumpFailed, &options](VirtualMachine& m) {
                    if (!writeDump(m, kind, path)) {
                      std::cerr << "attractor-sim: " << options.script << ":" << number << ": cannot write " << path
                                << "\n";
                      dumpFailed = true;
                    }
                  });
    }
  }

  attractor::machine::LateReadings logicMachine(vm, std::move(lateReadings));
  int status = 0;
  std::optional<std::size_t> missed;
  try {
    status = attractor::runProgram(logicMachine, options.statementNanos, !options.layers, nullptr,
                                   options.traceFile.empty() ? nullptr : &trace)
                 .status;
  } catch (const attractor::machine::VirtualTimeLimitReached&) {
    status = kStatusLimit;
  } catch (const attractor::machine::SessionDiverged& diverged) {
    missed = diverged.reading;
  }
  if (!missed) {
    missed = logicMachine.missedBefore(vm.nowNanos());
  }
  if (missed) {
    std::cerr << "attractor-sim: " << options.script << ":" << lateLines[*missed]
              << ": the replay never met this late reading: the session was kept by a program that decides "
                 "differently, and is not replayed further\n";
    return kStatusBadUsage;
  }
  sessionEnded = true;  // the recording's frames end with the session
  vm.runRemainingObservations();
  if (!trace.close() || !gif.close()) {
    std::cerr << "attractor-sim: cannot write the trace or the recording\n";
    return kStatusBadUsage;
  }

  bool soundFailed = false;
  if (!options.tonesFile.empty()) {
    const attractor::services::TickClock clock(vm);
    const auto tones = attractor::machine::soundedTones(vm.speakerLog(), clock.unitAt(0), clock.unitAt(vm.nowNanos()));
    std::ofstream out(options.tonesFile, std::ios::binary | std::ios::trunc);
    attractor::machine::writeToneLog(tones, out);
    soundFailed = !out;
  }
  if (!options.wavFile.empty()) {
    soundFailed |= !attractor::machine::writeSpeakerWav(vm.speakerLog(), vm.nowNanos(), options.wavFile, kWavSampleRate,
                                                        attractor::speakerFilterWanted());
  }
  if (soundFailed) {
    std::cerr << "attractor-sim: cannot write the tone log or the recording\n";
  }
  return dumpFailed || soundFailed ? kStatusBadUsage : status;
}
