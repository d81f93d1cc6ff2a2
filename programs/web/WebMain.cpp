// The demo in a web page: attractor, or attractor-layers with ?layers, with
// the page's settings (speed=, clock=, speaker=raw) in place of the desktop
// program's environment. It starts when the page's start screen is left
// (at once with ?autostart). When it ends, the canvas keeps its last screen
// and a key or a click starts it again.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "machine/web/WebMachine.h"
#include "programs/RunProgram.h"
#include "programs/SpeedSetting.h"
#include "services/Pace.h"

// NOLINTBEGIN
// clang-format off
EM_JS(int, attractor_query, (const char* name, char* value, int size), {
  const found = new URLSearchParams(location.search).get(UTF8ToString(name));
  if (found === null)
    return -1;
  stringToUTF8(found, value, size);
  return 0;
});
EM_JS(double, attractor_local_time_of_day, (), {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() + now.getMilliseconds() / 1000;
});
// The names of the page's query parameters, one a line.
EM_JS(void, attractor_query_names, (char* names, int size), {
  stringToUTF8(Array.from(new URLSearchParams(location.search).keys()).join("\n"), names, size);
});
EM_ASYNC_JS(void, attractor_wait_for_start, (), { await Module.attractorPage.started(); });
EM_JS(void, attractor_notice, (const char* text), { Module.attractorPage.notice(UTF8ToString(text)); });
EM_JS(void, attractor_program_ended, (int status), { Module.attractorPage.ended(status); });
EM_JS(void, attractor_set_title, (const char* text), { document.title = UTF8ToString(text); });
// clang-format on
// NOLINTEND

namespace {

attractor::machine::WebMachine* theMachine = nullptr;

// The page's settings; autostart is the page's own (no start screen).
constexpr std::array<std::string_view, 5> kParameters{"layers", "speed", "clock", "speaker", "autostart"};

void noticeUnknownParameters() {
  std::array<char, 1024> names{};
  attractor_query_names(names.data(), static_cast<int>(names.size()));
  std::istringstream lines(names.data());
  for (std::string name; std::getline(lines, name);) {
    if (std::find(kParameters.begin(), kParameters.end(), name) == kParameters.end()) {
      attractor_notice(("there is no setting '" + name +
                        "', so it is ignored (the page takes layers, speed=, clock=, "
                        "speaker=raw and autostart)")
                           .c_str());
    }
  }
}

bool queryHas(const char* name, std::string& value) {
  char text[128];
  if (attractor_query(name, text, sizeof text) != 0) {
    return false;
  }
  value = text;
  return true;
}

std::int64_t statementNanosFromPage() {
  std::string speed;
  queryHas("speed", speed);
  const attractor::SpeedSetting pace = attractor::speedSetting("speed", speed);
  if (!pace.refusal.empty()) {
    attractor_notice(pace.refusal.c_str());
  }
  return pace.statementNanos;
}

// The time of day the program starts at: clock= when it is taken.
std::optional<double> clockFromPage() {
  std::string clock;
  if (queryHas("clock", clock)) {
    const auto seconds = attractor::services::decimalSetting(clock);
    if (seconds && *seconds >= 0 && *seconds < 86400) {
      return *seconds;
    }
    attractor_notice(
        ("clock must be seconds since midnight (0 to 86399), not '" + clock + "'; using the time of day").c_str());
  }
  return std::nullopt;
}

bool speakerFilterFromPage() {
  std::string speaker;
  if (!queryHas("speaker", speaker)) {
    return true;
  }
  if (speaker != "raw") {
    attractor_notice(("speaker can only be raw (the square wave unfiltered), not '" + speaker +
                      "'; the speaker is filtered as usual")
                         .c_str());
  }
  return speaker != "raw";
}

}  // namespace

// The page's sound asks for the speaker's settings up to now.
extern "C" EMSCRIPTEN_KEEPALIVE void attractor_feed_sound() {
  if (theMachine != nullptr) {
    theMachine->feedSound();
  }
}

int main() {
  std::string ignored;
  const bool layers = queryHas("layers", ignored);
  attractor_set_title(layers ? "Chaos Pairs (layers)" : "Chaos Pairs");
  noticeUnknownParameters();
  const bool filter = speakerFilterFromPage();
  const std::int64_t statementNanos = statementNanosFromPage();
  const std::optional<double> clock = clockFromPage();
  attractor_wait_for_start();
  attractor::machine::WebMachine machine(clock.value_or(attractor_local_time_of_day()), filter);
  theMachine = &machine;
  for (;;) {
    const attractor::ProgramResult result = attractor::runProgram(machine, statementNanos, !layers);
    attractor_program_ended(result.status);
    machine.waitForRestart();
  }
}
