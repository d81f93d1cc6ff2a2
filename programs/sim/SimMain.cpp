// attractor-sim: runs the program's logic on the virtual machine, driven by
// a script, with no window and no sound device.
//   attractor-sim [--layers] [--clock SECONDS] [--speed FACTOR|max]
//                 [--limit SECONDS] [--tones FILE] [--wav FILE]
//                 [--trace FILE] [--gif FILE] [--fps N] SCRIPT
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/display/FrameRenderer.h"
#include "machine/display/PngFile.h"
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
#include "programs/sim/SimScript.h"
#include "programs/sim/StepTrace.h"
#include "services/text/KeyQueue.h"
#include "services/time/Pace.h"
#include "services/time/TickClock.h"

namespace {

using attractor::terminalSafe;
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
  std::cerr << "attractor-sim: " << terminalSafe(why)
            << "\nusage: attractor-sim [--layers] [--clock SECONDS] [--speed FACTOR|max] [--limit SECONDS]"
               " [--tones FILE] [--wav FILE] [--trace FILE] [--gif FILE] [--fps N] SCRIPT\n";
  return kStatusBadUsage;
}

// One line of the simulator's own on standard error, its bytes made safe.
void complain(const std::string& what) {
  std::cerr << "attractor-sim: " << terminalSafe(what) << "\n";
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
    } else if (arg == "--clock") {
      const auto text = value();
      const auto seconds =
          text ? attractor::sim::numberIn(*text, 0, attractor::sim::kDayAndNightSeconds) : std::nullopt;
      if (!seconds || *seconds >= attractor::sim::kDayAndNightSeconds) {
        return "--clock needs a number of seconds from 0 to below 86400, not '" + text.value_or("") + "'";
      }
      options.clockSeconds = *seconds;
    } else if (arg == "--limit") {
      const auto text = value();
      const auto seconds =
          text ? attractor::sim::numberIn(*text, 0, attractor::sim::kLongestSessionSeconds) : std::nullopt;
      if (!seconds) {
        return "--limit needs a number of seconds from 0 to 1000000, not '" + text.value_or("") + "'";
      }
      options.limitSeconds = *seconds;
    } else if (arg == "--speed") {
      const auto text = value();
      const auto nanos = text ? attractor::services::statementNanosForSpeed(*text) : std::nullopt;
      if (!nanos) {
        return "--speed needs a factor of 0.01 or more, or max, not '" + text.value_or("") + "'";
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
      const auto fps =
          text ? attractor::sim::numberIn(*text, 1, attractor::sim::GifRecording::kMostFramesPerSecond) : std::nullopt;
      if (!fps || *fps != std::floor(*fps)) {
        return "--fps needs a whole number of frames a second from 1 to 100, not '" + text.value_or("") + "'";
      }
      options.framesPerSecond = static_cast<int>(*fps);
    } else if (!haveScript && (arg == "-" || arg.rfind("--", 0) != 0)) {
      options.script = arg;
      haveScript = true;
    } else {
      return "unexpected argument '" + arg + "'";
    }
  }
  return haveScript ? "" : "no script given";
}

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
                 "command line or script line, or an output that could not be written. See attractor-sim(1).\n";
    return 0;
  }
  if (const std::string problem = parseOptions(args, options); !problem.empty()) {
    return usage(problem);
  }

  std::string scriptText;
  if (std::string reason; !attractor::sim::readWholeFile(options.script, scriptText, reason)) {
    complain("cannot read the script " + (options.script == "-" ? std::string("from standard input") : options.script) +
             " (" + reason + ")");
    return kStatusBadUsage;
  }
  std::istringstream in(scriptText);
  auto parsed = attractor::sim::parseSessionScript(in);
  if (const auto* error = std::get_if<attractor::sim::ScriptError>(&parsed)) {
    complain(options.script + ":" + std::to_string(error->lineNumber) + ": " + error->message);
    return kStatusBadUsage;
  }
  const auto& script = std::get<attractor::sim::Script>(parsed);
  // Before anything is opened: no output may be the script or another output.
  if (const std::string clash = attractor::sim::clashingOutput(options.script, outputsOf(options, script.lines));
      !clash.empty()) {
    complain(clash);
    return kStatusBadUsage;
  }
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

  VirtualMachine vm(options.clockSeconds, attractor::sim::nanosOf(options.limitSeconds));
  // Unpaced, the logic's waits for a key cost no statements (see README);
  // a kept session's logic polled for them, as the window and the page do,
  // and its replay polls as often, so what it shows stays the same.
  vm.setSkipsIdleWaits(!script.session && options.statementNanos == attractor::services::kMaxSpeedStatementNanos);
  bool sessionEnded = false;
  if (!options.gifFile.empty()) {
    scheduleGifFrame(vm, gif, options.framesPerSecond, sessionEnded);
  }
  // A failed output is named when it fails; the others are still written,
  // and the status says that one failed.
  bool outputFailed = false;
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
                  [kind = kind, path = path, number = line.lineNumber, &outputFailed, &options](VirtualMachine& m) {
                    const std::string bytes = dumpBytes(m, kind);
                    std::string reason = "the picture could not be encoded";
                    if (bytes.empty() || !attractor::sim::writeWholeFile(path, bytes, reason)) {
                      std::string what = options.script + ":" + std::to_string(number) + ": cannot write ";
                      what += path;
                      what += " (" + reason + ")";
                      complain(what);
                      outputFailed = true;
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
    complain(options.script + ":" + std::to_string(lateLines[*missed]) +
             ": the replay never met this late reading: the session was kept by a program that decides "
             "differently, and is not replayed further");
    return kStatusBadUsage;
  }
  sessionEnded = true;  // the recording's frames end with the session
  vm.runRemainingObservations();
  if (!trace.close()) {
    complain("cannot write the trace " + options.traceFile);
    outputFailed = true;
  }
  if (!gif.close()) {
    complain("cannot write the recording " + options.gifFile);
    outputFailed = true;
  }
  if (!options.tonesFile.empty()) {
    const attractor::services::TickClock clock(vm);
    const auto tones = attractor::machine::soundedTones(vm.speakerLog(), clock.unitAt(0), clock.unitAt(vm.nowNanos()));
    std::ostringstream log;
    attractor::machine::writeToneLog(tones, log);
    if (std::string reason; !attractor::sim::writeWholeFile(options.tonesFile, log.str(), reason)) {
      complain("cannot write the tone log " + options.tonesFile + " (" + reason + ")");
      outputFailed = true;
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
                                             setting.filter)) {
      complain("cannot write the sound recording " + options.wavFile);
      outputFailed = true;
    }
  }
  return outputFailed ? kStatusBadUsage : status;
}
