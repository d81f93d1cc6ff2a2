#include "machine/web/WebPresenter.h"

#include <emscripten.h>

#include "machine/display/ScreenText.h"
#include "machine/web/CanvasPixels.h"

// The page's canvas and screen-reader mirror (web/page.js). The pictures'
// pixels and the rectangles of a hand-over stay here: the page reads them
// from the program's memory.
// NOLINTBEGIN
// clang-format off
EM_JS(void, attractor_picture_memory, (), {
  Module.attractorPage.useMemory(function() { return HEAPU8; });
});
EM_JS(void, attractor_show_rects, (const std::uint32_t* rgba, int width, int height, const void* rects, int count), {
  Module.attractorPage.showRects(rgba, width, height, rects, count);
});
EM_JS(void, attractor_show_scaled, (const std::uint32_t* rgba, int width, int height, const void* rects, int count), {
  Module.attractorPage.showScaled(rgba, width, height, rects, count);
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

static_assert(sizeof(PixelRect) == 4 * sizeof(std::int32_t), "the page reads rectangles as four 32-bit numbers");

WebPresenter::WebPresenter() : scaler_(kCanvasOpaque) {
  attractor_picture_memory();
}

void WebPresenter::presentIfChanged(const DisplayMemory& display, std::int64_t nowNanos) {
  if (!tracker_.update(display, nowNanos)) {
    sendScaled(false);  // a box of a new size still wants its picture
    return;
  }
  // Only what looks different is handed to the page.
  const Image& frame = tracker_.frame();
  canvasFrame_.width = frame.width;
  canvasFrame_.height = frame.height;
  canvasFrame_.pixels.resize(frame.pixels.size());
  const std::vector<PixelRect>& changes = tracker_.changes();
  for (const PixelRect& r : changes) {
    toCanvasPixels(frame.pixels.data(), frame.width, r, canvasFrame_.pixels.data());
  }
  attractor_show_rects(canvasFrame_.pixels.data(), frame.width, frame.height, changes.data(),
                       static_cast<int>(changes.size()));
  sendScaled(true);
  sendText(display);
}

void WebPresenter::sendScaled(bool changed) {
  const int size = attractor_scaled_size();
  const int width = size >> 16;
  const int height = size & 0xFFFF;
  if (width <= 0 || height <= 0 || canvasFrame_.pixels.empty()) {
    scaledWidth_ = 0;
    return;
  }
  written_.clear();
  if (width != scaledWidth_ || height != scaledHeight_) {
    // A new box: the whole picture into it.
    scaled_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    scaledWidth_ = width;
    scaledHeight_ = height;
    scaler_.scale(canvasFrame_, PixelTarget{scaled_.data(), width, width, height}, 0, 0, width, height);
    written_.push_back(PixelRect{0, 0, width, height});
  } else if (changed) {
    const PixelTarget target{scaled_.data(), width, width, height};
    for (const PixelRect& r : tracker_.changes()) {
      addJoined(written_, scaler_.scalePart(canvasFrame_, target, r));
    }
  }
  if (written_.empty()) {
    return;
  }
  attractor_show_scaled(scaled_.data(), width, height, written_.data(), static_cast<int>(written_.size()));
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
