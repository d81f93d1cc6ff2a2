// The demo in a web page: attractor, or attractor-layers with ?layers, with
// the page's settings (speed=, clock=, speaker=raw) in place of the desktop
// program's environment. When it ends, the canvas keeps its last screen and
// a key or a click starts it again.
#include <emscripten.h>

#include <string>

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
EM_JS(void, attractor_notice, (const char* text), { Module.attractorPage.notice(UTF8ToString(text)); });
EM_JS(void, attractor_program_ended, (int status), { Module.attractorPage.ended(status); });
EM_JS(void, attractor_set_title, (const char* text), { document.title = UTF8ToString(text); });
// clang-format on
// NOLINTEND

namespace {

attractor::machine::WebMachine* theMachine = nullptr;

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

double timeOfDayFromPage() {
  std::string clock;
  if (queryHas("clock", clock)) {
    const auto seconds = attractor::services::decimalSetting(clock);
    if (seconds && *seconds >= 0 && *seconds < 86400) {
      return *seconds;
    }
    attractor_notice(
        ("clock must be seconds since midnight (0 to 86399), not '" + clock + "'; using the time of day").c_str());
  }
  return attractor_local_time_of_day();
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
  std::string speaker;
  const bool filter = !(queryHas("speaker", speaker) && speaker == "raw");
  attractor_set_title(layers ? "attractor-layers" : "attractor");
  const std::int64_t statementNanos = statementNanosFromPage();
  attractor::machine::WebMachine machine(timeOfDayFromPage(), filter);
  theMachine = &machine;
  for (;;) {
    const attractor::ProgramResult result = attractor::runProgram(machine, statementNanos, !layers);
    attractor_program_ended(result.status);
    machine.waitForRestart();
  }
}
