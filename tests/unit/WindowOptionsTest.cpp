// The window programs' command line beside their environment variables.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "programs/WindowOptions.h"
#include "services/time/Pace.h"

namespace attractor {
namespace {

using Kind = WindowCommand::Kind;
using Environment = std::map<std::string, std::string>;

// Reads a command line against a made-up environment, so the real one of the test run has no
// influence. A variable that is not in the map reads as an empty string, which has to count as not
// set. The lookup only borrows the map, which need not outlive the call.
WindowCommand read(const std::vector<std::string>& arguments, const Environment& environment = {}) {
  return readWindowCommand(arguments, [&environment](const char* name) {
    const auto found = environment.find(name);
    return found != environment.end() ? found->second : std::string();
  });
}

const std::int64_t kNormal = services::kDefaultStatementNanos;
// The speed is a factor and the setting a duration, so twice the speed is half the nanoseconds for
// a statement. An odd number is rounded up: 5 would give 3.
const std::int64_t kTwice = (services::kDefaultStatementNanos + 1) / 2;
const std::int64_t kHalf = services::kDefaultStatementNanos * 2;

// What a run is given, for the cases that run.
struct Expected {
  // The defaults are the settings of a run without options or variables, so a case states only
  // what differs from them.
  std::int64_t statementNanos = kNormal;
  // The factor as it was written, such as "2" or "max". It stays empty when no speed was given,
  // and also when the variable's value was not taken.
  std::string speedText;
  machine::Drawing drawing = machine::Drawing::detect;
  bool speakerFilter = true;
  std::string recordFile;
  // Says where the file name came from. It is the variable's name unless the option gave the file,
  // and then it is the long form "--record", also when -r was typed.
  std::string recordName = "ATTRACTOR_RECORD";
  std::string playFile;
  bool fullScreen = false;
  std::vector<std::string> notes;
};

// Every case here has to end in a run. Each one starts from a fresh Expected, lets differs change
// it and compares all the settings, so an option that disturbs a setting it should leave alone is
// caught too.
TEST(WindowOptions, EveryOptionInEveryFormAndOverItsVariable) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    Environment environment;
    std::function<void(Expected&)> differs;  // from the usual settings
  };
  const Environment everyVariable{{"ATTRACTOR_SPEED", "0.5"},
                                  {"ATTRACTOR_DRAWING", "renderer"},
                                  {"ATTRACTOR_SPEAKER", "raw"},
                                  {"ATTRACTOR_RECORD", "env.session"},
                                  {"ATTRACTOR_PLAY", "env.kept"}};
  const std::vector<Case> cases{
      {"nothing given", {}, {}, [](Expected&) {}},
      {"every variable",
       {},
       everyVariable,
       [](Expected& e) {
         e.statementNanos = kHalf;
         e.speedText = "0.5";
         e.drawing = machine::Drawing::renderer;
         e.speakerFilter = false;
         e.recordFile = "env.session";
         e.playFile = "env.kept";
       }},
      {"every long option with =",
       {"--speed=2", "--drawing=surface", "--speaker=raw", "--record=a.session", "--play=b.kept", "--full-screen"},
       {},
       [](Expected& e) {
         e.statementNanos = kTwice;
         e.speedText = "2";
         e.drawing = machine::Drawing::surface;
         e.speakerFilter = false;
         e.recordFile = "a.session";
         e.recordName = "--record";
         e.playFile = "b.kept";
         e.fullScreen = true;
       }},
      {"long options with their values apart",
       {"--speed", "max", "--drawing", "renderer", "--record", "a", "--play", "b"},
       {},
       [](Expected& e) {
         // The fastest pace is 1 nanosecond for a statement, not 0.
         e.statementNanos = 1;
         e.speedText = "max";
         e.drawing = machine::Drawing::renderer;
         e.recordFile = "a";
         e.recordName = "--record";
         e.playFile = "b";
       }},
      {"short options, joined and apart, flags grouped",
       {"-s2", "-d", "surface", "-fr", "a", "-pb"},
       {},
       [](Expected& e) {
         // In -fr the f takes no value, so r is read as the next option and finds its value in the
         // following argument, "a". In -pb the rest of the argument is the value.
         e.statementNanos = kTwice;
         e.speedText = "2";
         e.drawing = machine::Drawing::surface;
         e.recordFile = "a";
         e.recordName = "--record";
         e.playFile = "b";
         e.fullScreen = true;
       }},
      {"long options shortened",
       {"--spee=2", "--dr=surface", "--spea=raw", "--rec=a", "--pl=b", "--fu"},
       {},
       [](Expected& e) {
         // A long option may be cut as far as it stays unique. --speed and --speaker share "spe",
         // so their fourth letter decides: --spee and --spea are understood, while --sp is refused
         // in the test of refusals.
         e.statementNanos = kTwice;
         e.speedText = "2";
         e.drawing = machine::Drawing::surface;
         e.speakerFilter = false;
         e.recordFile = "a";
         e.recordName = "--record";
         e.playFile = "b";
         e.fullScreen = true;
       }},
      {"the options win over the variables",
       {"--speed=2", "--drawing=surface", "--record=a", "--play=b"},
       everyVariable,
       [](Expected& e) {
         e.statementNanos = kTwice;
         e.speedText = "2";
         e.drawing = machine::Drawing::surface;
         // No --speaker is given in this case, so the variable's "raw" still counts: an option
         // replaces its own variable only.
         e.speakerFilter = false;
         e.recordFile = "a";
         e.recordName = "--record";
         e.playFile = "b";
       }},
      {"the last of an option stands",
       {"--speed=2", "-s", "0.5"},
       {},
       [](Expected& e) {
         // The long and the short form are the same option, so -s 0.5 replaces --speed=2.
         e.statementNanos = kHalf;
         e.speedText = "0.5";
       }},
      {"an option wins over a variable it does not take, which is then not named",
       {"--speed=2", "--drawing=surface", "--speaker=raw"},
       {{"ATTRACTOR_SPEED", "fast"}, {"ATTRACTOR_DRAWING", "gl"}, {"ATTRACTOR_SPEAKER", "loud"}},
       [](Expected& e) {
         e.statementNanos = kTwice;
         e.speedText = "2";
         e.drawing = machine::Drawing::surface;
         e.speakerFilter = false;
       }},
      {"variables not taken are noted and the usual settings used",
       {},
       {{"ATTRACTOR_SPEED", "fast"}, {"ATTRACTOR_DRAWING", "gl"}, {"ATTRACTOR_SPEAKER", "loud"}},
       [](Expected& e) {
         // A bad value in a variable does not stop the program; it leaves the usual setting and
         // adds a note. The same value given as an option is refused. The notes are compared as a
         // list, so their order counts too: speed, drawing, speaker.
         e.notes = {
             "ATTRACTOR_SPEED must be a factor of 0.01 or more, or max, not 'fast'; running at the normal pace",
             "ATTRACTOR_DRAWING can only be surface or renderer, not 'gl'; the way of drawing is chosen as usual",
             "ATTRACTOR_SPEAKER can only be raw (the square wave unfiltered), not 'loud'; the speaker is "
             "filtered as usual"};
       }},
      {"-- ends the options", {"-f", "--"}, {}, [](Expected& e) { e.fullScreen = true; }},
      {"a value that looks like an option is a value",
       {"--record", "--play"},
       {},
       [](Expected& e) {
         // --record takes the next argument whatever it looks like, so --play is used up as a file
         // name and playFile stays empty.
         e.recordFile = "--play";
         e.recordName = "--record";
       }},
  };
  for (const Case& c : cases) {
    const WindowCommand command = read(c.arguments, c.environment);
    // A refused command has no settings worth comparing, so the test stops here and shows the
    // refusal.
    ASSERT_EQ(command.kind, Kind::run) << c.what << ": " << command.refusal;
    const WindowSettings& s = command.settings;
    Expected e;
    c.differs(e);
    EXPECT_EQ(s.statementNanos, e.statementNanos) << c.what;
    EXPECT_EQ(s.speedText, e.speedText) << c.what;
    EXPECT_EQ(s.drawing, e.drawing) << c.what;
    EXPECT_EQ(s.speakerFilter, e.speakerFilter) << c.what;
    EXPECT_EQ(s.recordFile, e.recordFile) << c.what;
    EXPECT_EQ(s.recordName, e.recordName) << c.what;
    EXPECT_EQ(s.playFile, e.playFile) << c.what;
    EXPECT_EQ(s.fullScreen, e.fullScreen) << c.what;
    EXPECT_EQ(s.notes, e.notes) << c.what;
  }
}

// The arguments are read from left to right, and the first that settles the matter wins. In -fh
// stray, the h is reached before the stray argument; in --nonsense --help, the unknown option
// comes first and refuses the line.
TEST(WindowOptions, HelpAndVersionComeBeforeAnythingAfterThem) {
  struct Case {
    std::vector<std::string> arguments;
    Kind kind;
  };
  for (const Case& c : {
           Case{{"--help"}, Kind::help},
           Case{{"-h"}, Kind::help},
           Case{{"--he"}, Kind::help},
           Case{{"--version"}, Kind::version},
           Case{{"-V"}, Kind::version},
           Case{{"--speed=2", "--version", "--nonsense"}, Kind::version},
           Case{{"-fh", "stray"}, Kind::help},
           Case{{"--speed=fast", "--help"}, Kind::help},  // values are judged once the line is read
           Case{{"--nonsense", "--help"}, Kind::refused},
       }) {
    // The environment holds a bad speed for each row, which must not keep help or the version from
    // being shown.
    EXPECT_EQ(read(c.arguments, {{"ATTRACTOR_SPEED", "fast"}}).kind, c.kind) << c.arguments.front();
  }
}

// The whole text of each refusal is compared. A missing value names the option as typed, such as
// '-s', but a bad value names the long form, so -s 0.001 is reported under --speed. From the group
// -fx only the unknown -x is named. An escape byte comes back as the visible text \x1b, so that
// the message does not drive the terminal it is printed on.
TEST(WindowOptions, ARefusalNamesTheOptionOrTheValue) {
  struct Case {
    std::vector<std::string> arguments;
    const char* refusal;
  };
  for (const Case& c : {
           Case{{"--loud"}, "unknown option '--loud'"},
           Case{{"-x"}, "unknown option '-x'"},
           Case{{"-fx"}, "unknown option '-x'"},
           Case{{"--sp=2"}, "option '--sp' is ambiguous: --speed --speaker"},
           Case{{"--"
                 "\x1b[2J"},
                "unknown option '--\\x1b[2J'"},
           Case{{"--speed"}, "option '--speed' needs a value"},
           Case{{"-s"}, "option '-s' needs a value"},
           Case{{"--speed="}, "option '--speed' needs a value"},
           Case{{"--record="}, "option '--record' needs a file name"},
           Case{{"--play="}, "option '--play' needs a file name"},
           Case{{"--full-screen=yes"}, "option '--full-screen' takes no value"},
           Case{{"--speed=fast"}, "--speed must be a factor of 0.01 or more, or max, not 'fast'"},
           Case{{"-s", "0.001"}, "--speed must be a factor of 0.01 or more, or max, not '0.001'"},
           Case{{"--drawing=gl"}, "--drawing can only be surface or renderer, not 'gl'"},
           Case{{"--speaker=loud"}, "--speaker can only be raw (the square wave unfiltered), not 'loud'"},
           Case{{"session.kept"}, "unexpected argument 'session.kept' (the program takes options only)"},
           Case{{"-"}, "unexpected argument '-' (the program takes options only)"},
           Case{{"--", "-f"}, "unexpected argument '-f' (the program takes options only)"},
       }) {
    const WindowCommand command = read(c.arguments);
    // The kind is checked as well as the text, since the program acts on the kind. After "--" even
    // -f is an argument and no longer an option, and so is refused.
    EXPECT_EQ(command.kind, Kind::refused) << c.arguments.front();
    EXPECT_EQ(command.refusal, c.refusal) << c.arguments.front();
  }
}

TEST(WindowOptions, TheUsageNamesEveryOptionAndItsVariable) {
  const std::string usage = windowUsage("attractor-layers");
  // Searching backwards from position 0 can match only at the very start, so this checks how the
  // usage begins without looking through the rest.
  EXPECT_EQ(usage.rfind("usage: attractor-layers [OPTION]...\n", 0), 0U) << usage;
  for (const char* named : {"--speed=FACTOR|max", "ATTRACTOR_SPEED", "--drawing=surface|renderer", "ATTRACTOR_DRAWING",
                            "--speaker=raw", "ATTRACTOR_SPEAKER", "--record=FILE", "ATTRACTOR_RECORD", "--play=FILE",
                            "ATTRACTOR_PLAY", "--full-screen", "--help", "--version"}) {
    EXPECT_NE(usage.find(named), std::string::npos) << named;
  }
}

// The last line points at the manual as the system has it: a manual page,
// or where there are none (Windows) the README.txt installed beside the
// programs; each system's programs say their own.
TEST(WindowOptions, TheUsageEndsWithWhereTheManualIs) {
  struct Case {
    ManualForm manual;
    std::string lastLine;
  };
  for (const Case& c : {
           Case{ManualForm::manualPage,
                "An option given wins over its environment variable. See attractor-layers(6).\n"},
           Case{ManualForm::installedReadme,
                "An option given wins over its environment variable. See README.txt in the program's folder.\n"},
       }) {
    const std::string usage = windowUsage("attractor-layers", c.manual);
    // The sizes are unsigned: with a usage shorter than the expected line, the subtraction below
    // would wrap round to a huge position and substr would throw.
    ASSERT_GE(usage.size(), c.lastLine.size());
    EXPECT_EQ(usage.substr(usage.size() - c.lastLine.size()), c.lastLine);
    // Looks for the mark of the other form, so a usage that points at both manuals fails even when
    // its last line is right.
    EXPECT_EQ(usage.find(c.manual == ManualForm::manualPage ? "README.txt" : "(6)"), std::string::npos) << usage;
  }
#ifdef _WIN32
  // Without a form given, the usage has to choose the one of the system it was built for.
  EXPECT_EQ(windowUsage("attractor"), windowUsage("attractor", ManualForm::installedReadme));
#else
  EXPECT_EQ(windowUsage("attractor"), windowUsage("attractor", ManualForm::manualPage));
#endif
}

}  // namespace
}  // namespace attractor
