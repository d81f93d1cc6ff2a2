#include "machine/web/WebMachine.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "machine/SpeakerSynth.h"
#include "machine/web/WebKeymap.h"

// The page's side (web/page.js): its key queue, its canvas and its notices.
// NOLINTBEGIN
EM_JS(int, attractor_take_key, (char* code, char* key, int size), {
  const event = Module.attractorPage.takeKey();
  if (!event)
    return -1;
  stringToUTF8(event.code, code, size);
  stringToUTF8(event.key, key, size);
  return (event.shift ? 1 : 0) | (event.ctrl ? 2 : 0) | (event.alt ? 4 : 0) | (event.altGraph ? 8 : 0) |
         (event.numLock ? 16 : 0) | (event.capsLock ? 32 : 0);
});
EM_JS(int, attractor_take_click, (), { return Module.attractorPage.takeClick() ? 1 : 0; });
EM_JS(void, attractor_show_frame, (const std::uint8_t* rgba, int width, int height),
      { Module.attractorPage.showFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
EM_JS(void, attractor_program_running, (), { Module.attractorPage.running(); });
// NOLINTEND

namespace attractor::machine {

namespace {

// A wait shorter than this returns at once: the browser's timers cannot
// wake sooner, and the logic simply runs on when it comes back.
constexpr std::int64_t kShortestYieldNanos = 4'000'000;
// However busy, the logic lets the page draw and take keys this often.
constexpr std::int64_t kLongestRunNanos = 16'000'000;
// The sound is rendered this far behind the clock, so that the tone timer
// has run before the samples are made.
constexpr std::int64_t kSoundLatencyNanos = 60'000'000;

}  // namespace

WebMachine::WebMachine(double timeOfDaySeconds, bool speakerFilter)
    : startMs_(emscripten_get_now()),
      timeOfDay_(timeOfDaySeconds),
      speakerFilter_(speakerFilter),
      shown_(std::make_unique<DisplaySnapshot>()),
      latest_(std::make_unique<DisplaySnapshot>()) {}

WebMachine::~WebMachine() = default;

void WebMachine::refreshClock() {
  const auto now = static_cast<std::int64_t>((emscripten_get_now() - startMs_) * 1e6);
  clock_ = std::max(clock_, now);
}

void WebMachine::yieldToBrowser(std::int64_t untilNanos) {
  presentIfChanged();
  const double waitMs = static_cast<double>(std::max<std::int64_t>(0, untilNanos - clock_)) / 1e6;
  emscripten_sleep(static_cast<unsigned>(std::ceil(waitMs)));
  refreshClock();
  lastYield_ = clock_;
  deliverKeys();
}

void WebMachine::sleepUntil(std::int64_t nanos) {
  if (nanos - clock_ < kShortestYieldNanos) {
    // Runs on; the clock is brought up to date once the logic has run a
    // frame's worth without a yield.
    if (emscripten_get_now() - startMs_ - static_cast<double>(lastYield_) / 1e6 >
        static_cast<double>(kLongestRunNanos) / 1e6) {
      yieldToBrowser(clock_);
    } else {
      refreshClock();
    }
    return;
  }
  yieldToBrowser(nanos);
}

void WebMachine::deliverKeys() {
  constexpr int kSize = 64;
  char code[kSize];
  char key[kSize];
  for (int flags = attractor_take_key(code, key, kSize); flags >= 0; flags = attractor_take_key(code, key, kSize)) {
    const BrowserModifiers modifiers{(flags & 1) != 0, (flags & 2) != 0,  (flags & 4) != 0,
                                     (flags & 8) != 0, (flags & 16) != 0, (flags & 32) != 0};
    const auto event = browserKeyEvent(code, key, modifiers);
    if (event && sink_ != nullptr) {
      sink_->keyPressed(pcKeyPressFor(*event));
    }
  }
}

void WebMachine::presentIfChanged() {
  const bool graphics = display_->mode() == DisplayMode::graphics;
  display_->snapshot(*latest_, graphics);
  const BlinkPhase blink = blinkPhaseAt(clock_);
  const bool blinkChanged = blink.cursorOn != shownBlink_.cursorOn || blink.textOn != shownBlink_.textOn;
  if (shownOnce_ && !(blinkChanged && !graphics) && *latest_ == *shown_) {
    return;
  }
  renderFrame(*latest_, blink, frame_);
  std::swap(latest_, shown_);
  shownBlink_ = blink;
  shownOnce_ = true;
  rgba_.resize(frame_.pixels.size() * 4);
  for (std::size_t i = 0; i < frame_.pixels.size(); ++i) {
    const std::uint32_t p = frame_.pixels[i];
    rgba_[i * 4] = static_cast<std::uint8_t>(p >> 16);
    rgba_[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
    rgba_[i * 4 + 2] = static_cast<std::uint8_t>(p);
    rgba_[i * 4 + 3] = 255;
  }
  attractor_show_frame(rgba_.data(), frame_.width, frame_.height);
}

void WebMachine::waitForRestart() {
  presentIfChanged();
  attractor_take_click();  // a click from before the end does not count
  for (;;) {
    emscripten_sleep(50);
    char code[64];
    char key[64];
    const bool key_pressed = attractor_take_key(code, key, 64) >= 0;
    if (key_pressed || attractor_take_click() != 0) {
      break;
    }
  }
  while (attractor_take_key(nullptr, nullptr, 0) >= 0) {
  }
  display_ = std::make_unique<DisplayMemory>();
  shownOnce_ = false;
  attractor_program_running();
}

void WebMachine::setSpeaker(const SpeakerChange& change) {
  if (synth_) {
    const double at = static_cast<double>(change.atNanos - soundStartNanos_) * synth_->sampleRate() / 1e9;
    synth_->change(std::max(at, static_cast<double>(synth_->position())), change.divisor);
  }
}

void WebMachine::renderSound(float* out, int count, double sampleRate) {
  refreshClock();
  if (!synth_) {
    synth_ = std::make_unique<SpeakerSynth>(sampleRate, speakerFilter_);
    soundStartNanos_ = clock_ - kSoundLatencyNanos;
  }
  const auto blockEnd = soundStartNanos_ + static_cast<std::int64_t>(static_cast<double>(synth_->position() + count) *
                                                                     1e9 / synth_->sampleRate());
  if (sink_ != nullptr) {
    sink_->runToneTimer(blockEnd);
  }
  synth_->render(out, static_cast<std::size_t>(count));
}

}  // namespace attractor::machine
