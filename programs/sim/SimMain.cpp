// attractor-sim: runs the program's logic on the virtual machine, driven by
// a script, with no window and no sound device.
//   attractor-sim [--layers] [--clock SECONDS] [--speed FACTOR|max]
//                 [--limit SECONDS] [--tones FILE] [--wav FILE]
//                 [--trace FILE] [--gif FILE] [--fps N] SCRIPT
#include <csignal>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/files/BoundedRead.h"
#include "programs/TerminalText.h"
#include "programs/sim/OutputFiles.h"
#include "programs/sim/SimOptions.h"
#include "programs/sim/SimRun.h"
#include "programs/sim/SimScript.h"
#include "services/time/Pace.h"

namespace {

using attractor::terminalSafe;
using attractor::sim::complain;
using attractor::sim::DumpKind;
using attractor::sim::SimOptions;

constexpr int kStatusBadUsage = 2;

int usage(const std::string& why) {
  std::cerr << "attractor-sim: " << terminalSafe(why) << "\n" << attractor::sim::kUsage << "\n";
  return kStatusBadUsage;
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
  // The order matters for the message: clashingOutput blames the later of two outputs. With
  // --trace and --wav on one file, the sentence says that --wav would overwrite --trace. The dumps
  // follow in script order and so are blamed before any option.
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
    // What follows the cut was never kept: the replay ends there, or at a
    // --limit that comes sooner.
    const double cutSeconds = static_cast<double>(script.endNanos) / 1e9;
    if (!options.limitGiven || cutSeconds <= options.limitSeconds) {
      options.limitSeconds = cutSeconds;
      options.endsCutShort = true;
    }
  }
  return true;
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
#if defined(SIGPIPE)
  std::signal(SIGPIPE, SIG_IGN);
#endif

  auto script = readScript(options);
  if (!script || !outputsWritable(options, *script) || !takeSessionSettings(options, *script)) {
    return kStatusBadUsage;
  }
  return attractor::sim::runScript(options, *script);
}
