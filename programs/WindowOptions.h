#pragma once
// The window programs' command line, in the usual GNU form, and the
// environment variables it stands beside: every setting has an option and a
// variable, and an option given wins over its variable. Pure (the
// environment comes in as a function), so that any window program, on any
// system, reads its command line the same way.
//   --speed=FACTOR|max  --drawing=surface|renderer  --speaker=raw
//   --record=FILE  --play=FILE  --full-screen  --help  --version
// Long options take their value after "=" or as the next argument, and may
// be shortened to any unambiguous beginning; short ones (-s, -d, -r, -p,
// -f, -h, -V) take theirs joined or as the next argument, and flags may be
// grouped. "--" ends the options; the programs take no other arguments.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/sdl/Drawing.h"

namespace attractor {

struct WindowSettings {
  std::int64_t statementNanos = 0;
  std::string speedText;  // as given (empty for the normal pace), for a kept session's header
  machine::Drawing drawing = machine::Drawing::detect;
  bool speakerFilter = true;
  std::string recordFile;  // empty: the session is not kept
  std::string recordName;  // where recordFile came from: --record or ATTRACTOR_RECORD
  std::string playFile;    // empty: the session is played live
  bool fullScreen = false;
  // Environment values that are not taken, one line each; the usual setting
  // is used instead and the program runs.
  std::vector<std::string> notes;
};

struct WindowCommand {
  enum class Kind : std::uint8_t { run, help, version, refused };
  Kind kind = Kind::run;
  WindowSettings settings;  // for run
  std::string refusal;      // for refused: one line naming the option or value
};

// A variable's value, empty when it is unset.
using EnvironmentLookup = std::function<std::string(const char* name)>;

WindowCommand readWindowCommand(std::span<const std::string> arguments, const EnvironmentLookup& environment);

// Where the manual is: a manual page (section 6), or the README.txt
// installed beside the programs where there are no manual pages.
enum class ManualForm : std::uint8_t { manualPage, installedReadme };
#ifdef _WIN32
inline constexpr ManualForm kThisSystemsManual = ManualForm::installedReadme;
#else
inline constexpr ManualForm kThisSystemsManual = ManualForm::manualPage;
#endif

// The usage text of --help (and after a refusal): the options, their
// variables and where the manual is.
std::string windowUsage(std::string_view program, ManualForm manual = kThisSystemsManual);

}  // namespace attractor
