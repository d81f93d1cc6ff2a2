// The demo in a web page: attractor, or attractor-layers with ?layers, with
// the page's settings (speed=, clock=, speaker=raw) in place of the desktop
// program's environment. It starts when the page's start screen is left
// (at once with ?autostart). When it ends, the canvas keeps its last screen
// and a key or a click starts it again.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "machine/files/BoundedRead.h"
#include "machine/session/SessionNumbers.h"
#include "machine/web/WebMachine.h"
#include "programs/KeptSessionFile.h"
#include "programs/RunProgram.h"
#include "programs/SpeakerSwitch.h"
#include "programs/SpeedSetting.h"
#include "programs/web/PageSession.h"
#include "services/time/Pace.h"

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
// The page's query parameters, two lines each: the name, then the value
// (line ends in either made spaces).
EM_JS(void, attractor_query_pairs, (char* pairs, int size), {
  const plain = function(text) { return text.split(String.fromCharCode(13)).join(" ").split("\n").join(" "); };
  const lines = [];
  for (const pair of new URLSearchParams(location.search)) lines.push(plain(pair[0]), plain(pair[1]));
  stringToUTF8(lines.join("\n"), pairs, size);
});
EM_ASYNC_JS(void, attractor_wait_for_start, (), { await Module.attractorPage.started(); });
// Until the sound device renders, or a second or two if it does not.
EM_ASYNC_JS(void, attractor_wait_for_sound, (), { await Module.attractorSound.rendering(); });
EM_JS(void, attractor_notice, (const char* text), { Module.attractorPage.notice(UTF8ToString(text)); });
// why: what ended it, when that is more than the program's own end ("" otherwise).
EM_JS(void, attractor_program_ended, (int status, const char* why), {
  Module.attractorSession.runEnded();
  Module.attractorPage.ended(status, UTF8ToString(why));
});
EM_JS(void, attractor_set_title, (const char* text), { document.title = UTF8ToString(text); });
// The kept session the page was opened with (its link or a file), or null
// with `problem` set: 1 when it inflates past `most` bytes, 2 when there is
// no memory for it.
EM_ASYNC_JS(char*, attractor_session_to_play, (double most, int* problem), {
  const found = await Module.attractorSession.toPlay(most);
  if (found === null) return 0;
  if (found.tooLarge) {
    HEAP32[problem >> 2] = 1;
    return 0;
  }
  const size = lengthBytesUTF8(found.text) + 1;
  const copy = _malloc(size);
  if (!copy) {
    HEAP32[problem >> 2] = 2;
    return 0;
  }
  stringToUTF8(found.text, copy, size);
  return copy;
});
// clang-format on
// NOLINTEND

namespace {

attractor::machine::WebMachine* theMachine = nullptr;
attractor::PageSession theSession;
std::string keptText;     // what attractor_kept_session last handed out
std::string journalText;  // what attractor_session_journal last handed out

// The page's settings; autostart is the page's own (no start screen).
constexpr std::array<std::string_view, 5> kParameters{"layers", "speed", "clock", "speaker", "autostart"};

// The settings that are flags, given without a value.
constexpr std::array<std::string_view, 2> kFlags{"layers", "autostart"};

bool isOneOf(const std::string& name, const auto& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Each setting the page cannot take as written is named: one not known, a
// flag given a value, a value left out, a setting given again (the first
// is taken, as queryHas takes it).
// A notice of the page's, put together from its parts.
void noticeOf(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) {
    text += part;
  }
  attractor_notice(text.c_str());
}

void noticeParameterProblems() {
  std::array<char, 2048> pairs{};
  attractor_query_pairs(pairs.data(), static_cast<int>(pairs.size()));
  std::istringstream lines(pairs.data());
  std::vector<std::string> seen;
  for (std::string name; std::getline(lines, name);) {
    std::string value;
    std::getline(lines, value);
    if (!isOneOf(name, kParameters)) {
      noticeOf({"there is no setting '", name,
                "', so it is ignored (the page takes layers, speed=, clock=, speaker=raw and autostart)"});
    } else if (isOneOf(name, seen)) {
      noticeOf({"the setting '", name, "' is given more than once; the first is taken and '", value, "' is ignored"});
    } else if (isOneOf(name, kFlags) && !value.empty()) {
      noticeOf({"the setting '", name, "' takes no value, so '", value, "' is ignored"});
    } else if (!isOneOf(name, kFlags) && value.empty()) {
      noticeOf({"the setting '", name, "' is given no value, so it is ignored"});
    }
    seen.push_back(name);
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
  if (queryHas("clock", clock) && !clock.empty()) {
    const auto seconds = attractor::machine::plainDecimal(clock);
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
  queryHas("speaker", speaker);
  const attractor::SpeakerSetting setting = attractor::speakerSetting("speaker", speaker);
  if (!setting.refusal.empty()) {
    attractor_notice(setting.refusal.c_str());
  }
  return setting.filter;
}

// The kept session the page was opened with, offered for the first run;
// what is wrong with it said in one line.
void offerSessionToPlay() {
  int problem = 0;
  char* text = attractor_session_to_play(static_cast<double>(attractor::machine::kMostBytesRead), &problem);
  if (problem != 0) {
    attractor_notice(("the kept session is refused (" +
                      (problem == 1 ? attractor::tooLargeSession() : std::string("there is no memory for it")) +
                      "); playing live")
                         .c_str());
    return;
  }
  if (text == nullptr) {
    return;
  }
  std::string notice;
  theSession.offer(text, notice);
  free(text);  // NOLINT(cppcoreguidelines-no-malloc): the page's copy, made with malloc
  if (!notice.empty()) {
    attractor_notice(notice.c_str());
  }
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

// The page's journal of the live run: what it wrote since the last call
// (machine::SessionWriter::journalSince), "" during a playback. A new
// run's journal begins with its comment line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* attractor_session_journal() {
  journalText = theSession.journalSince();
  return journalText.c_str();
}

// The Pause key while a kept session plays.
extern "C" EMSCRIPTEN_KEEPALIVE void attractor_toggle_pause() {
  theSession.togglePause();
}

int main() {
  std::string ignored;
  const bool layers = queryHas("layers", ignored);
  attractor_set_title(layers ? "Chaos Pairs (layers)" : "Chaos Pairs");
  noticeParameterProblems();
  const bool filter = speakerFilterFromPage();
  std::string speed;
  const std::int64_t pageStatementNanos = statementNanosFromPage(speed);
  const std::optional<double> clock = clockFromPage();
  offerSessionToPlay();
  attractor_wait_for_start();
  // The machine's clock, and so the first tone, starts once the sound does.
  attractor_wait_for_sound();
  // A kept session's own clock is the machine's time of day.
  attractor::machine::WebMachine machine(clock.value_or(attractor_local_time_of_day()), filter);
  theMachine = &machine;
  for (;;) {
    bool clearEachPass = !layers;
    std::int64_t statementNanos = pageStatementNanos;
    attractor::machine::Machine& logicMachine = theSession.begin(machine, clearEachPass, statementNanos, speed);
    attractor_set_title(clearEachPass ? "Chaos Pairs" : "Chaos Pairs (layers)");
    const attractor::ProgramResult result = attractor::runProgram(logicMachine, statementNanos, clearEachPass);
    const bool parted = theSession.end();
    attractor_program_ended(result.status, parted ? attractor::partedNote().c_str() : "");
    machine.waitForRestart();
  }
}
