/*
 * Fills a SimOptions in one pass over the arguments, left to right, and stops at the first bad
 * one. The result is the complaint in words, and an empty string means the command line was good.
 * Each value is checked before it is stored, but options accepted before a refusal stay set, so
 * the struct is only meaningful after an empty result. An option given twice keeps its last value.
 */
#include "programs/sim/SimOptions.h"

#include <cmath>
#include <optional>

#include "programs/sim/GifRecording.h"
#include "programs/sim/SimNumbers.h"
#include "services/time/Pace.h"

namespace attractor::sim {

const char* const kUsage =
    "usage: attractor-sim [--layers] [--clock SECONDS] [--speed FACTOR|max] [--limit SECONDS]"
    " [--tones FILE] [--wav FILE] [--trace FILE] [--gif FILE] [--fps N] SCRIPT";

// The exit statuses promised here are kStatusLimit and kStatusFailed in SimRun.cpp, so the two
// change together.
const char* const kHelp =
    "usage: attractor-sim [--layers] [--clock SECONDS] [--speed FACTOR|max] [--limit SECONDS]\n"
    "                     [--tones FILE] [--wav FILE] [--trace FILE] [--gif FILE] [--fps N] SCRIPT\n"
    "Runs the demo's logic headless on virtual time, driven by SCRIPT (- for standard input),\n"
    "whose lines are: wait SECONDS, key NAME..., type TEXT, and text|attrs|pixels|shot FILE.\n"
    "--trace may be - (standard output) or a FIFO; every other output is a file, replaced whole.\n"
    "Exit status: the program's own, 3 when --limit cut the session off, 2 for a bad\n"
    "command line or script line, or an output that could not be written. See attractor-sim(1).\n";

std::string parseOptions(const std::vector<std::string>& args, SimOptions& options) {
  bool haveScript = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument whatever it looks like: in "--gif --fps", "--fps" becomes the file
    // name. It moves i, so the loop goes on after the value; arg still refers to the option
    // itself.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        return std::nullopt;
      }
      return args[++i];
    };
    // Records that the option was given, which its value cannot show: "--clock 0" leaves
    // clockSeconds at its default.
    options.setsSession |= arg == "--layers" || arg == "--clock" || arg == "--speed";
    options.limitGiven |= arg == "--limit";
    if (arg == "--layers") {
      options.layers = true;
    } else if (arg == "--clock") {
      const auto text = value();
      const auto seconds = text ? numberIn(*text, 0, kDayAndNightSeconds) : std::nullopt;
      // The bound itself is refused too, so 86400 fails here, while --limit below has no such
      // extra test.
      if (!seconds || *seconds >= kDayAndNightSeconds) {
        return "--clock needs a number of seconds from 0 to below 86400, not '" + text.value_or("") + "'";
      }
      options.clockSeconds = *seconds;
    } else if (arg == "--limit") {
      const auto text = value();
      const auto seconds = text ? numberIn(*text, 0, kLongestSessionSeconds) : std::nullopt;
      if (!seconds) {
        return "--limit needs a number of seconds from 0 to 1000000, not '" + text.value_or("") + "'";
      }
      options.limitSeconds = *seconds;
    } else if (arg == "--speed") {
      const auto text = value();
      const auto nanos = text ? services::statementNanosForSpeed(*text) : std::nullopt;
      if (!nanos) {
        return "--speed needs a factor of 0.01 or more, or max, not '" + text.value_or("") + "'";
      }
      options.statementNanos = *nanos;
    } else if (arg == "--tones" || arg == "--wav" || arg == "--trace" || arg == "--gif") {
      const auto text = value();
      // An empty name is refused because an empty string in SimOptions means that the output was
      // not asked for.
      if (!text || text->empty()) {
        return arg + " needs a file name";
      }
      (arg == "--tones"   ? options.tonesFile
       : arg == "--wav"   ? options.wavFile
       : arg == "--trace" ? options.traceFile
                          : options.gifFile) = *text;
    } else if (arg == "--fps") {
      const auto text = value();
      const auto fps = text ? numberIn(*text, 1, GifRecording::kMostFramesPerSecond) : std::nullopt;
      // Only whole numbers pass, so the cast below loses nothing: 12.5 differs from its floor, 12,
      // and is refused.
      if (!fps || *fps != std::floor(*fps)) {
        return "--fps needs a whole number of frames a second from 1 to 100, not '" + text.value_or("") + "'";
      }
      options.framesPerSecond = static_cast<int>(*fps);
    } else if (!haveScript && (arg == "-" || arg.rfind("--", 0) != 0)) {
      // The script may stand before, between or after the options. A second one falls through to
      // the refusal below, as an unknown "--" option does.
      options.script = arg;
      haveScript = true;
    } else {
      return "unexpected argument '" + arg + "'";
    }
  }
  return haveScript ? "" : "no script given";
}

}  // namespace attractor::sim
