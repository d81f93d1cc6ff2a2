#include "machine/web/WebPresenter.h"

#include <emscripten.h>

#include "machine/display/ScreenText.h"

// The page's canvas and screen-reader mirror (web/page.js).
// NOLINTBEGIN
// clang-format off
EM_JS(void, attractor_show_rect, (const std::uint8_t* rgba, int width, int height, int x, int y, int w, int h), {
  Module.attractorPage.showRect(HEAPU8, rgba, width, height, x, y, w, h);
});
EM_JS(void, attractor_screen_text, (const char* text), {
  if (Module.attractorPage.screenText)
    Module.attractorPage.screenText(UTF8ToString(text));
});
// clang-format on
// NOLINTEND

namespace attractor::machine {

void WebPresenter::presentIfChanged(const DisplayMemory& display, std::int64_t nowNanos) {
  if (!tracker_.update(display, nowNanos)) {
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
  sendText(display);
}

void WebPresenter::sendText(const DisplayMemory& display) {
  // Colours change far more often than characters (the title's notes):
  // the page hears only of a change of the characters or the mode.
  bool changed = !textSent_ || display.mode() != mode_;
  for (int i = 0; i < kTextCells; ++i) {
    const std::uint8_t code = display.cell(i).code;
    changed = changed || code != codes_[static_cast<std::size_t>(i)];
    codes_[static_cast<std::size_t>(i)] = code;
  }
  if (!changed) {
    return;
  }
  mode_ = display.mode();
  textSent_ = true;
  attractor_screen_text(screenText(display).c_str());
}

}  // namespace attractor::machine
