/*
 * Settles how the window program runs from its arguments and environment variables. readArguments
 * first collects raw values in GivenOptions, or stops early at help, version or a refusal.
 * readWindowCommand then settles speed, drawing, speaker and the two files in turn, each from its
 * option or else its variable. A bad option value ends the whole command as refused, while a bad
 * variable value for the first three adds a note and falls back to the default. Every stage
 * reports through the same WindowCommand, whose kind stays run as long as nothing has stopped it.
 */
#include "programs/WindowOptions.h"

#include <array>
#include <optional>

#include "programs/DrawingSetting.h"
#include "programs/SpeakerSwitch.h"
#include "programs/SpeedSetting.h"
#include "programs/TerminalText.h"

namespace attractor {

namespace {

enum class Option : std::uint8_t { speed, drawing, speaker, record, play, fullScreen, help, version };

struct KnownOption {
  Option option;
  std::string_view longName;
  char shortName;  // 0: none
  bool takesValue;
};

// Both lookups search this table. A new entry also needs a case in take, a field in GivenOptions
// if it carries a value, and a line in windowUsage, which is written by hand.
constexpr std::array kOptions{
    KnownOption{Option::speed, "speed", 's', true},   KnownOption{Option::drawing, "drawing", 'd', true},
    KnownOption{Option::speaker, "speaker", 0, true}, KnownOption{Option::record, "record", 'r', true},
    KnownOption{Option::play, "play", 'p', true},     KnownOption{Option::fullScreen, "full-screen", 'f', false},
    KnownOption{Option::help, "help", 'h', false},    KnownOption{Option::version, "version", 'V', false},
};

// The values the command line gave, the last of each option standing.
struct GivenOptions {
  // Unset and empty differ: an unset option falls back to its variable, an empty one is refused
  // later.
  std::optional<std::string> speed;
  std::optional<std::string> drawing;
  std::optional<std::string> speaker;
  std::optional<std::string> record;
  std::optional<std::string> play;
  bool fullScreen = false;
};

std::string quoted(std::string_view text) {
  return "'" + terminalSafe(text) + "'";
}

// The option a long name stands for: itself, or the one option it begins.
// Sets problem when there is none or more than one.
const KnownOption* longOption(std::string_view name, std::string& problem) {
  std::vector<const KnownOption*> begun;
  for (const KnownOption& known : kOptions) {
    // An exact name wins at once, even if it also begins a longer one.
    if (known.longName == name) {
      return &known;
    }
    // Every name starts with the empty string, so without the first test "--=x" would be called
    // ambiguous instead of unknown.
    if (!name.empty() && known.longName.starts_with(name)) {
      begun.push_back(&known);
    }
  }
  if (begun.size() == 1) {
    return begun.front();
  }
  problem = "unknown option " + quoted("--" + std::string(name));
  // "--sp" begins both speed and speaker, so it is refused with "ambiguous: --speed --speaker", in
  // table order; "--spe" is no better, but "--spee" is speed.
  if (begun.size() > 1) {
    problem = "option " + quoted("--" + std::string(name)) + " is ambiguous:";
    for (const KnownOption* known : begun) {
      problem += " --" + std::string(known->longName);
    }
  }
  return nullptr;
}

const KnownOption* shortOption(char name) {
  for (const KnownOption& known : kOptions) {
    // Without the test for 0, a zero character would select speaker, which has no short name.
    if (known.shortName != 0 && known.shortName == name) {
      return &known;
    }
  }
  return nullptr;
}

// Reads the arguments into given; help or version when one of them comes
// first, refused with the reason when an argument is not taken.
WindowCommand readArguments(std::span<const std::string> arguments, GivenOptions& given) {
  WindowCommand command;
  auto refuse = [&command](std::string reason) {
    command.kind = WindowCommand::Kind::refused;
    command.refusal = std::move(reason);
    return command;
  };
  // Stores one option, a repeat replacing the earlier value, and returns true when reading must
  // stop. So "--help --bogus" shows the help, while "--bogus --help" is refused.
  auto take = [&given, &command](const KnownOption& known, std::string value) {
    switch (known.option) {
      case Option::speed:
        given.speed = std::move(value);
        break;
      case Option::drawing:
        given.drawing = std::move(value);
        break;
      case Option::speaker:
        given.speaker = std::move(value);
        break;
      case Option::record:
        given.record = std::move(value);
        break;
      case Option::play:
        given.play = std::move(value);
        break;
      case Option::fullScreen:
        given.fullScreen = true;
        break;
      case Option::help:
        command.kind = WindowCommand::Kind::help;
        break;
      case Option::version:
        command.kind = WindowCommand::Kind::version;
        break;
    }
    return command.kind != WindowCommand::Kind::run;  // help or version ends the reading
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--") {
      // A closing "--" with nothing behind it is accepted; one argument after it is enough to
      // refuse.
      if (i + 1 < arguments.size()) {
        return refuse("unexpected argument " + quoted(arguments[i + 1]) + " (the program takes options only)");
      }
      break;
    }
    if (argument.starts_with("--")) {
      const std::string_view body = argument.substr(2);
      // Split at the first equals sign: "--record=a=b" gives the value "a=b". Without one, equals
      // is npos and the substr below takes the whole body.
      const std::size_t equals = body.find('=');
      std::string problem;
      const KnownOption* known = longOption(body.substr(0, equals), problem);
      if (known == nullptr) {
        return refuse(problem);
      }
      // The full name, so a message about "--spee" speaks of "--speed".
      const std::string name = "--" + std::string(known->longName);
      std::string value;
      // Even an empty value is refused, as in "--help=".
      if (!known->takesValue && equals != std::string_view::npos) {
        return refuse("option " + quoted(name) + " takes no value");
      }
      if (known->takesValue) {
        if (equals != std::string_view::npos) {
          // May be empty, as in "--speed="; settle or settleFile refuses that afterwards.
          value = body.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
          // The next argument is taken whatever it looks like, so "--record --play" names a file
          // "--play". The increment keeps it from being read again as an option.
          value = arguments[++i];
        } else {
          return refuse("option " + quoted(name) + " needs a value");
        }
      }
      if (take(*known, std::move(value))) {
        return command;
      }
      continue;
    }
    // Catches an empty argument and a lone "-" as well as plain words.
    if (argument.size() < 2 || argument[0] != '-') {
      return refuse("unexpected argument " + quoted(argument) + " (the program takes options only)");
    }
    // One or more short options; one that takes a value takes the rest.
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const KnownOption* known = shortOption(argument[at]);
      if (known == nullptr) {
        return refuse("unknown option " + quoted(std::string("-") + argument[at]));
      }
      std::string value;
      if (known->takesValue) {
        if (at + 1 < argument.size()) {
          // "-fs2" is full screen and speed "2". An equals sign is not skipped here: "-s=2" gives
          // the value "=2".
          value = argument.substr(at + 1);
        } else if (i + 1 < arguments.size()) {
          value = arguments[++i];
        } else {
          return refuse("option " + quoted(std::string("-") + argument[at]) + " needs a value");
        }
        // Ends the inner loop, since the remaining characters were the value and not further
        // options.
        at = argument.size();
      }
      if (take(*known, std::move(value))) {
        return command;
      }
    }
  }
  return command;
}

// One setting from its option, or else from its variable: the option's
// problem refuses the command, the variable's is a note.
template <typename Setting, typename Read>
std::optional<Setting> settle(const std::optional<std::string>& option, std::string_view optionName,
                              const char* variable, const EnvironmentLookup& environment, Read read,
                              WindowCommand& command) {
  // When the option is given the variable is not looked up at all, so a bad value there causes no
  // note.
  if (option) {
    if (option->empty()) {
      command.kind = WindowCommand::Kind::refused;
      command.refusal = "option " + quoted(optionName) + " needs a value";
      return std::nullopt;
    }
    Setting setting = read(optionName, *option);
    if (!setting.problem.empty()) {
      command.kind = WindowCommand::Kind::refused;
      command.refusal = setting.problem;
      return std::nullopt;
    }
    return setting;
  }
  // An empty variable yields the defaults without a problem. For a value not taken, read still
  // returns a usable setting beside its message, so the run goes on.
  Setting setting = read(variable, environment(variable));
  if (!setting.refusal.empty()) {
    command.settings.notes.push_back(setting.refusal);
  }
  return setting;
}

// A file option or variable: the option's value, which may not be empty,
// or else the variable's.
bool settleFile(const std::optional<std::string>& option, std::string_view optionName, const char* variable,
                const EnvironmentLookup& environment, std::string& file, std::string& name, WindowCommand& command) {
  // An empty variable, unlike an empty option, is allowed and means that no file is asked for.
  if (option) {
    if (option->empty()) {
      command.kind = WindowCommand::Kind::refused;
      command.refusal = "option " + quoted(optionName) + " needs a file name";
      return false;
    }
    file = *option;
    // Kept so that a later message can name the source the file came from, "--record" or
    // "ATTRACTOR_RECORD".
    name = optionName;
    return true;
  }
  file = environment(variable);
  name = variable;
  return true;
}

}  // namespace

WindowCommand readWindowCommand(std::span<const std::string> arguments, const EnvironmentLookup& environment) {
  GivenOptions given;
  WindowCommand command = readArguments(arguments, given);
  if (command.kind != WindowCommand::Kind::run) {
    return command;
  }
  WindowSettings& settings = command.settings;
  const auto speed =
      settle<SpeedSetting>(given.speed, "--speed", "ATTRACTOR_SPEED", environment, speedSetting, command);
  // Nothing returned means settle has already marked the command refused, so it goes back as it
  // is.
  if (!speed) {
    return command;
  }
  settings.statementNanos = speed->statementNanos;
  // The text is kept only when it was taken. After a bad variable it stays empty, matching the
  // default pace already in statementNanos.
  if (speed->problem.empty()) {
    settings.speedText = given.speed ? *given.speed : environment("ATTRACTOR_SPEED");
  }
  const auto drawing =
      settle<DrawingSetting>(given.drawing, "--drawing", "ATTRACTOR_DRAWING", environment, drawingSetting, command);
  if (!drawing) {
    return command;
  }
  settings.drawing = drawing->drawing;
  const auto speaker =
      settle<SpeakerSetting>(given.speaker, "--speaker", "ATTRACTOR_SPEAKER", environment, speakerSetting, command);
  if (!speaker) {
    return command;
  }
  settings.speakerFilter = speaker->filter;
  std::string playName;
  // The play file is not looked at once the record file is refused, so the first reason stands.
  if (!settleFile(given.record, "--record", "ATTRACTOR_RECORD", environment, settings.recordFile, settings.recordName,
                  command) ||
      !settleFile(given.play, "--play", "ATTRACTOR_PLAY", environment, settings.playFile, playName, command)) {
    return command;
  }
  settings.fullScreen = given.fullScreen;
  return command;
}

std::string windowUsage(std::string_view program, ManualForm manual) {
  const std::string name(program);
  const std::string manualPlace =
      manual == ManualForm::manualPage ? name + "(6)" : "README.txt in the program's folder";
  return "usage: " + name +
         " [OPTION]...\n"
         "Two Lorenz orbiters pulling apart, drawn and heard in a window.\n"
         "  -s, --speed=FACTOR|max          the pace: 1 normal, 2 twice as fast, 0.5 half (0.01 or more),\n"
         "                                  max unpaced (ATTRACTOR_SPEED)\n"
         "  -d, --drawing=surface|renderer  the picture scaled on the processor or through the renderer\n"
         "                                  (ATTRACTOR_DRAWING; by default the first where the renderer\n"
         "                                  would draw on the processor anyway)\n"
         "      --speaker=raw               the bare square wave, unfiltered (ATTRACTOR_SPEAKER)\n"
         "  -r, --record=FILE               keep the session in FILE (ATTRACTOR_RECORD)\n"
         "  -p, --play=FILE                 play a kept session back (ATTRACTOR_PLAY)\n"
         "  -f, --full-screen               start in full screen (Alt+Enter toggles it)\n"
         "  -h, --help                      show this help and end\n"
         "  -V, --version                   show the version and end\n"
         "An option given wins over its environment variable. See " +
         manualPlace + ".\n";
}

}  // namespace attractor
