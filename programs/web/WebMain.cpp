// The demo in a web page: attractor, or attractor-layers with ?layers, with
// the page's settings (speed=, clock=, speaker=raw) in place of the desktop
// program's environment. It starts when the page's start screen is left
// (at once with ?autostart). When it ends, the canvas keeps its last screen
// and a key or a click starts it again.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "machine/web/WebMachine.h"
#include "programs/RunProgram.h"
#include "programs/SpeedSetting.h"
#include "programs/web/PageSession.h"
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
// The kept session the page was opened with (its link or a file), or null.
EM_ASYNC_JS(char*, attractor_session_to_play, (), {
  const text = await Module.attractorSession.toPlay();
  if (text === null) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});
// clang-format on
// NOLINTEND

namespace {

attractor::machine::WebMachine* theMachine = nullptr;
attractor::PageSession theSession;
std::string keptText;  // what attractor_kept_session last handed out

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

// The pace, and its setting as taken ("" for the normal pace).
std::int64_t statementNanosFromPage(std::string& speed) {
  queryHas("speed", speed);
  const attractor::SpeedSetting pace = attractor::speedSetting("speed", speed);
  if (!pace.refusal.empty()) {
    attractor_notice(pace.refusal.c_str());
    speed.clear();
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

// The page's "Keep this session": the session so far, as a kept file.
extern "C" EMSCRIPTEN_KEEPALIVE const char* attractor_kept_session() {
  keptText = theSession.keptText();
  return keptText.c_str();
}

// The Pause key while a kept session plays.
extern "C" EMSCRIPTEN_KEEPALIVE void attractor_toggle_pause() {
  theSession.togglePause();
}

int main() {
  std::string ignored;
  const bool layers = queryHas("layers", ignored);
  attractor_set_title(layers ? "Chaos Pairs (layers)" : "Chaos Pairs");
  noticeUnknownParameters();
  const bool filter = speakerFilterFromPage();
  std::string speed;
  const std::int64_t pageStatementNanos = statementNanosFromPage(speed);
  const std::optional<double> clock = clockFromPage();
  if (char* text = attractor_session_to_play(); text != nullptr) {
    std::string refusal;
    theSession.offer(text, refusal);
    free(text);  // NOLINT(cppcoreguidelines-no-malloc): the page's copy, made with malloc
    if (!refusal.empty()) {
      attractor_notice(refusal.c_str());
    }
  }
  attractor_wait_for_start();
  // A kept session's own clock is the machine's time of day.
  attractor::machine::WebMachine machine(clock.value_or(attractor_local_time_of_day()), filter);
  theMachine = &machine;
  for (;;) {
    bool clearEachPass = !layers;
    std::int64_t statementNanos = pageStatementNanos;
    attractor::machine::Machine& logicMachine = theSession.begin(machine, clearEachPass, statementNanos, speed);
    attractor_set_title(clearEachPass ? "Chaos Pairs" : "Chaos Pairs (layers)");
    const attractor::ProgramResult result = attractor::runProgram(logicMachine, statementNanos, clearEachPass);
    if (theSession.end()) {
      attractor_notice(
          "The playback parted from the kept session (it was kept by a program that decides differently) and was "
          "ended there.");
    }
    attractor_program_ended(result.status);
    machine.waitForRestart();
  }
}
