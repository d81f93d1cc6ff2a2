#include "machine/web/WebMachine.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "machine/SpeakerSynth.h"
#include "machine/web/WebKeymap.h"

// The page's side (web/page.js): its key queue, its canvas and its notices.
// NOLINTBEGIN
// clang-format off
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
EM_JS(void, attractor_show_rect, (const std::uint8_t* rgba, int width, int height, int x, int y, int w, int h), {
  Module.attractorPage.showRect(HEAPU8, rgba, width, height, x, y, w, h);
});
EM_JS(void, attractor_program_running, (), { Module.attractorPage.running(); });
// clang-format on
// NOLINTEND

namespace attractor::machine {

namespace {

// However busy, the logic lets the page draw and take keys this often.
constexpr std::int64_t kLongestRunNanos = 16'000'000;
// The shortest wait in the browser.
constexpr std::int64_t kShortestSleepNanos = 10'000'000;
// The page's pictures follow the display's 60 frames a second.
constexpr std::int64_t kFrameNanos = 16'000'000;
// The machine's clock never falls further behind the page's than this.
constexpr std::int64_t kMostBehindNanos = 50'000'000;
// The sound is rendered this far behind the clock, so that the tone timer
// has run before the samples are made.
constexpr std::int64_t kSoundLatencyNanos = 60'000'000;
// How far it may drift from there before it is put back: more than the
// callbacks' own jitter (a 2048-sample block is 43 ms).
constexpr std::int64_t kSoundDriftNanos = 80'000'000;

}  // namespace

WebMachine::WebMachine(double timeOfDaySeconds, bool speakerFilter)
    : startMs_(emscripten_get_now()), timeOfDay_(timeOfDaySeconds), speakerFilter_(speakerFilter) {}

WebMachine::~WebMachine() = default;

std::int64_t WebMachine::realNanos() const {
  return static_cast<std::int64_t>((emscripten_get_now() - startMs_) * 1e6);
}

std::int64_t WebMachine::nowNanos() const {
  clock_ = std::max(clock_, realNanos() - kMostBehindNanos);
  return clock_;
}

void WebMachine::yieldToBrowser(std::int64_t waitNanos) {
  // At most one picture a display frame: the logic may yield far more often.
  if (const std::int64_t real = realNanos(); real - lastPresent_ >= kFrameNanos) {
    lastPresent_ = real;
    presentIfChanged();
  }
  emscripten_sleep(static_cast<unsigned>((waitNanos + 999'999) / 1'000'000));
  lastYield_ = realNanos();
  deliverKeys();
}

void WebMachine::sleepUntil(std::int64_t nanos) {
  const std::int64_t real = realNanos();
  if (nanos > real) {
    // Short waits are joined into longer ones: each return from the
    // browser costs the unwinding of the logic's stack, and its timers
    // come back no sooner than a few milliseconds anyway. The clock stays
    // behind, so the waits that fell in between pass at once after it.
    yieldToBrowser(std::max(nanos - real, kShortestSleepNanos));
  } else if (real - lastYield_ > kLongestRunNanos) {
    yieldToBrowser(0);
  }
  // The wait is over at its own time, which the page's clock has passed.
  clock_ = std::max(clock_, std::min(nanos, realNanos()));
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
  if (!tracker_.update(*display_, nowNanos())) {
    return;
  }
  // Only what looks different is handed to the page.
  const Image& frame = tracker_.frame();
  rgba_.resize(frame.pixels.size() * 4);
  for (const PixelRect& r : tracker_.changes()) {
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        const auto i = static_cast<std::size_t>(y * frame.width + x);
        const std::uint32_t p = frame.pixels[i];
        rgba_[i * 4] = static_cast<std::uint8_t>(p >> 16);
        rgba_[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        rgba_[i * 4 + 2] = static_cast<std::uint8_t>(p);
        rgba_[i * 4 + 3] = 255;
      }
    }
    attractor_show_rect(rgba_.data(), frame.width, frame.height, r.x, r.y, r.w, r.h);
  }
}

void WebMachine::waitForRestart() {
  presentIfChanged();
  attractor_take_click();  // a click from before the end does not count
  for (;;) {
    emscripten_sleep(50);
    if (attractor_take_key(nullptr, nullptr, 0) >= 0 || attractor_take_click() != 0) {
      break;
    }
  }
  while (attractor_take_key(nullptr, nullptr, 0) >= 0) {
  }
  display_ = std::make_unique<DisplayMemory>();
  tracker_.invalidate();
  attractor_program_running();
}

void WebMachine::setSpeaker(const SpeakerChange& change) {
  if (synth_) {
    const double at = static_cast<double>(change.atNanos - soundStartNanos_) * synth_->sampleRate() / 1e9;
    synth_->change(std::max(at, static_cast<double>(synth_->position())), change.divisor);
  }
}

void WebMachine::renderSound(float* out, int count, double sampleRate) {
  if (!synth_) {
    synth_ = std::make_unique<SpeakerSynth>(sampleRate, speakerFilter_);
    soundStartNanos_ = realNanos() - kSoundLatencyNanos;
  }
  const auto nanosOf = [&](std::int64_t samples) {
    return static_cast<std::int64_t>(static_cast<double>(samples) * 1e9 / synth_->sampleRate());
  };
  std::int64_t blockEnd = soundStartNanos_ + nanosOf(synth_->position() + count);
  // The sound card's clock and the page's run apart slowly, and a hidden
  // page gets no audio callbacks: when the rendering has moved too far from
  // its place behind the clock, it takes its place again.
  const std::int64_t wanted = realNanos() - kSoundLatencyNanos + nanosOf(count);
  if (blockEnd - wanted > kSoundDriftNanos || wanted - blockEnd > kSoundDriftNanos) {
    soundStartNanos_ += wanted - blockEnd;
    blockEnd = wanted;
  }
  if (sink_ != nullptr) {
    // Never past the machine's clock: the logic has not got there yet.
    sink_->runToneTimer(std::min(blockEnd, nowNanos()));
  }
  synth_->render(out, static_cast<std::size_t>(count));
}

}  // namespace attractor::machine
