#include "machine/web/WebPresenter.h"

#include <emscripten.h>

#include "machine/display/ScreenText.h"

// The page's canvas and screen-reader mirror (web/page.js).
// NOLINTBEGIN
// clang-format off
EM_JS(void, attractor_show_rect, (const std::uint8_t* rgba, int width, int height, int x, int y, int w, int h), {
  Module.attractorPage.showRect(HEAPU8, rgba, width, height, x, y, w, h);
});
EM_JS(void, attractor_show_scaled, (const std::uint8_t* rgba, int width, int height, int x, int y, int w, int h), {
  Module.attractorPage.showScaled(HEAPU8, rgba, width, height, x, y, w, h);
});
// The box's device pixels when the page wants the picture scaled here
// (width * 65536 + height), else 0.
EM_JS(int, attractor_scaled_size, (), {
  return Module.attractorPage.scaledSize ? Module.attractorPage.scaledSize() : 0;
});
EM_JS(void, attractor_screen_text, (const char* text), {
  if (Module.attractorPage.screenText)
    Module.attractorPage.screenText(UTF8ToString(text));
});
// clang-format on
// NOLINTEND

namespace attractor::machine {

namespace {

// Frame pixels (0xRRGGBB) into the page's bytes (RGBA), a rectangle of a
// picture `width` wide.
void toRgba(const std::uint32_t* pixels, int width, const PixelRect& r, std::vector<std::uint8_t>& rgba) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      const auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      const std::uint32_t p = pixels[i];
      rgba[i * 4] = static_cast<std::uint8_t>(p >> 16);
      rgba[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
      rgba[i * 4 + 2] = static_cast<std::uint8_t>(p);
      rgba[i * 4 + 3] = 255;
    }
  }
}

}  // namespace

void WebPresenter::presentIfChanged(const DisplayMemory& display, std::int64_t nowNanos) {
  if (!tracker_.update(display, nowNanos)) {
    sendScaled(false);  // a box of a new size still wants its picture
    return;
  }
  // Only what looks different is handed to the page.
  const Image& frame = tracker_.frame();
  rgba_.resize(frame.pixels.size() * 4);
  for (const PixelRect& r : tracker_.changes()) {
    toRgba(frame.pixels.data(), frame.width, r, rgba_);
    attractor_show_rect(rgba_.data(), frame.width, frame.height, r.x, r.y, r.w, r.h);
  }
  sendScaled(true);
  sendText(display);
}

void WebPresenter::sendScaled(bool changed) {
  const int size = attractor_scaled_size();
  const int width = size >> 16;
  const int height = size & 0xFFFF;
  if (width <= 0 || height <= 0 || tracker_.frame().pixels.empty()) {
    scaledWidth_ = 0;
    return;
  }
  const Image& frame = tracker_.frame();
  if (width != scaledWidth_ || height != scaledHeight_) {
    // A new box: the whole picture into it.
    scaled_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    scaledRgba_.assign(scaled_.size() * 4, 0);
    scaledWidth_ = width;
    scaledHeight_ = height;
    const PixelTarget fresh{scaled_.data(), width, width, height};
    scaler_.scale(frame, fresh, 0, 0, width, height);
    const PixelRect all{0, 0, width, height};
    toRgba(scaled_.data(), width, all, scaledRgba_);
    attractor_show_scaled(scaledRgba_.data(), width, height, 0, 0, width, height);
    return;
  }
  if (!changed) {
    return;
  }
  const PixelTarget target{scaled_.data(), width, width, height};
  for (const PixelRect& r : tracker_.changes()) {
    const PixelRect written = scaler_.scalePart(frame, target, r);
    if (written.w > 0 && written.h > 0) {
      toRgba(scaled_.data(), width, written, scaledRgba_);
      attractor_show_scaled(scaledRgba_.data(), width, height, written.x, written.y, written.w, written.h);
    }
  }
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
