#include "machine/web/WebMachine.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "machine/display/FrameRenderer.h"
#include "machine/web/WebKeys.h"

// The page's side (web/page.js).
// NOLINTBEGIN
// clang-format off
EM_JS(void, attractor_program_running, (), { Module.attractorPage.running(); });
EM_JS(void, attractor_input_state, (const char* kind, const char* label, const char* keys), {
  if (Module.attractorPage.inputState)
    Module.attractorPage.inputState(UTF8ToString(kind), UTF8ToString(label), UTF8ToString(keys));
});
// The page's turn of about `ms`, cut short by a key, a tap or a click (the
// page's own handlers, registered before these, have queued it by then),
// so that the logic answers it at once: 1 when it was. The listeners stay
// from the first turn on and end whichever turn is waiting (a turn comes
// some sixty times a second: adding and removing them each time cost the
// page's thread more than the turn's timer). The turns are counted for the
// measurements (bench/page-turns.js).
EM_ASYNC_JS(int, attractor_turn, (int ms), {
  Module.attractorTurns = (Module.attractorTurns || 0) + 1;
  if (!Module.attractorTurnEnd) {
    Module.attractorTurnEnd = { end: null };
    const input = function() {
      const end = Module.attractorTurnEnd.end;
      if (end) end(1);
    };
    for (const kind of ["keydown", "pointerdown", "mousedown"]) addEventListener(kind, input);
  }
  const waiting = Module.attractorTurnEnd;
  return await new Promise(function(resolve) {
    const timer = setTimeout(function() {
      waiting.end = null;
      resolve(0);
    }, ms);
    waiting.end = function(answer) {
      waiting.end = null;
      clearTimeout(timer);
      resolve(answer);
    };
  });
});
// clang-format on
// NOLINTEND

namespace attractor::machine {

WebMachine::WebMachine(double timeOfDaySeconds, bool speakerFilter)
    : timeOfDay_(timeOfDaySeconds), clock_([this](int waitMs) { turn(waitMs); }), speaker_(speakerFilter) {}

void WebMachine::turn(int waitMs) {
  // At most one picture a display frame: the logic may yield far more
  // often. The answer to an input goes at once (the browser shows it at
  // its next frame).
  if (const std::int64_t real = clock_.realNanos(); real - lastPresent_ >= kFrameNanos || answering_) {
    lastPresent_ = real;
    presenter_.presentIfChanged(*display_, clock_.nowNanos());
  }
  answering_ = attractor_turn(waitMs) != 0;
  WebKeys::deliver(sink_);
  feedSound();
}

std::int64_t WebMachine::longestTurnNanos() {
  if (sink_ == nullptr || sink_->speakerMayChange()) {
    return WebClock::kLongestSleepNanos;
  }
  if (presenter_.blinks()) {
    // The next turn's picture shows the change, a moment after it.
    constexpr std::int64_t kPastTheChangeNanos = 1'000'000;
    const std::int64_t now = clock_.nowNanos();
    return std::min(WebClock::kLongestQuietSleepNanos, nextBlinkChangeNanos(now) - now + kPastTheChangeNanos);
  }
  return WebClock::kLongestQuietSleepNanos;
}

void WebMachine::inputState(InputState state, std::string_view label) {
  attractor_input_state(std::string(inputStateName(state)).c_str(), std::string(label).c_str(),
                        std::string(inputStateKeys(state)).c_str());
}

void WebMachine::waitForRestart() {
  presenter_.presentIfChanged(*display_, clock_.nowNanos());
  WebKeys::discardAll();  // a key or a click from before the end does not count
  do {
    emscripten_sleep(50);
  } while (!WebKeys::takeAnyKeyOrClick());
  display_ = std::make_unique<DisplayMemory>();
  presenter_.invalidate();
  clock_.yielded();
  attractor_program_running();
}

}  // namespace attractor::machine
