#include "machine/sdl/SdlPresenter.h"

#include <SDL.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <string_view>

#include "machine/display/ScaleImage.h"
#include "machine/display/Screenshot.h"
#include "machine/display/WindowSize.h"
#include "machine/sdl/DesktopFullScreen.h"
#include "machine/sdl/WindowIcon.h"

namespace attractor::machine {

namespace {

// The largest 4:3 rectangle centred in the window.
SDL_Rect fourByThree(int width, int height) {
  const WindowBox box = largestFourByThree(width, height);
  return SDL_Rect{box.x, box.y, box.width, box.height};
}

// Whether the renderer draws on the processor (Mesa's llvmpipe or softpipe,
// SDL's own software renderer), as on a display without a graphics processor.
bool rendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) {
    return false;
  }
  const std::string_view name = info.name;
  if (name == "software") {
    return true;
  }
  if (name.rfind("opengl", 0) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  auto* getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = getString != nullptr ? getString(kGlRenderer) : nullptr;
  if (text == nullptr) {
    return false;
  }
  const std::string_view glRenderer(reinterpret_cast<const char*>(text));
  for (const std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (glRenderer.find(soft) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The window's first size: the 4:3 box at a whole multiple of the text
// screen's width (720 x 540, 1440 x 1080, ...), the largest that fits nine
// tenths of the screen.
SDL_Point startSize() {
  SDL_Rect usable{0, 0, kTextPixelWidth, kTextPixelWidth * 3 / 4};
  SDL_GetDisplayUsableBounds(0, &usable);
  const WindowSize size = firstWindowSize(usable.w, usable.h);
  return SDL_Point{size.width, size.height};
}

void setIcon(SDL_Window* window) {
  const Image& icon = windowIcon();
  // SDL only reads the pixels while it takes its own copy.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.pixels.data()), icon.width,
                                                            icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGB888);
  if (surface != nullptr) {
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }
}

}  // namespace

std::unique_ptr<SdlPresenter> SdlPresenter::open(const std::string& title, Drawing drawing, std::string& error) {
  std::unique_ptr<SdlPresenter> p(new SdlPresenter());
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const SDL_Point size = startSize();
  p->title_ = title;
  p->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (p->window_ != nullptr) {
    setIcon(p->window_);
    p->renderer_ = SDL_CreateRenderer(p->window_, -1, 0);
  }
  if (p->renderer_ == nullptr) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return nullptr;
  }
  p->textTexture_ = SDL_CreateTexture(p->renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                      kTextPixelWidth, kTextPixelHeight);
  p->planeTexture_ =
      SDL_CreateTexture(p->renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kPlaneWidth, kPlaneHeight);
  if (p->textTexture_ == nullptr || p->planeTexture_ == nullptr) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    return nullptr;
  }
  if (drawing == Drawing::surface || (drawing == Drawing::detect && rendersInSoftware(p->renderer_))) {
    // Drawn on the processor anyway: scaling the frame straight into the
    // window's own surface costs a fraction of a software 3D pipeline.
    SDL_DestroyTexture(p->planeTexture_);
    SDL_DestroyTexture(p->textTexture_);
    SDL_DestroyRenderer(p->renderer_);
    p->planeTexture_ = nullptr;
    p->textTexture_ = nullptr;
    p->renderer_ = nullptr;
    p->drawOnSurface_ = true;
    // The window's surface itself, not one that SDL would again show
    // through a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  // Below the graphics plane's own size the text would lose its shape. Set
  // once the renderer is chosen: making one may put a new window in place
  // of the first, without its size hints.
  SDL_SetWindowMinimumSize(p->window_, kMinimumWindow.width, kMinimumWindow.height);
  // Shown only now, so that the window manager finds the minimum in the
  // window's hints when it first places it.
  SDL_ShowWindow(p->window_);
  p->desktopAnswersFullScreen_ = desktopAnswersFullScreen(p->window_);
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
    p->refreshHz_ = mode.refresh_rate;
  }
  return p;
}

SdlPresenter::~SdlPresenter() {
  if (enlarged_ != nullptr) {
    SDL_DestroyTexture(enlarged_);
  }
  if (planeTexture_ != nullptr) {
    SDL_DestroyTexture(planeTexture_);
  }
  if (textTexture_ != nullptr) {
    SDL_DestroyTexture(textTexture_);
  }
  if (renderer_ != nullptr) {
    SDL_DestroyRenderer(renderer_);
  }
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
  }
}

bool SdlPresenter::fullScreen() const {
  return borderlessFullScreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlPresenter::toggleFullScreen() {
  if (!fullScreen()) {
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    if (desktopAnswersFullScreen_) {
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      // Nobody would answer the request: the window itself covers the
      // display, without its border.
      SDL_Rect bounds{0, 0, windowedWidth_, windowedHeight_};
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds);
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
      borderlessFullScreen_ = true;
    }
    SDL_ShowCursor(SDL_DISABLE);
  } else {
    if (borderlessFullScreen_) {
      SDL_SetWindowBordered(window_, SDL_TRUE);
      SDL_SetWindowPosition(window_, windowedX_, windowedY_);
      borderlessFullScreen_ = false;
    } else {
      SDL_SetWindowFullscreen(window_, 0);
    }
    // Without a window manager no resize event may come back; setting the
    // size makes SDL take the window's real size for the next frame.
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
  }
  invalidate();
}

void SdlPresenter::resized(int width, int height) {
  if (const auto raised = raisedToMinimum(WindowSize{width, height}); raised && !fullScreen()) {
    SDL_SetWindowSize(window_, raised->width, raised->height);
  }
  invalidate();
}

void SdlPresenter::keysTyped() {
  SDL_ShowCursor(SDL_DISABLE);
}

void SdlPresenter::pointerMoved() {
  if (!fullScreen()) {
    SDL_ShowCursor(SDL_ENABLE);
  }
}

void SdlPresenter::savePicture(const DisplayMemory& display, std::int64_t nowNanos) {
  presentIfChanged(display, nowNanos);  // the picture as shown now
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  const ScreenshotOutcome outcome = saveScreenshot(tracker_.frame(), picturesFolder(processEnvironment), local);
  if (outcome.saved) {
    showTitleNote("picture saved as " + outcome.path, nowNanos);
  } else {
    const std::string note = "the picture was not saved: " + outcome.path + ": " + outcome.reason;
    std::cerr << title_ << ": " << note << "\n";
    showTitleNote(note, nowNanos);
  }
}

void SdlPresenter::showTitleNote(const std::string& note, std::int64_t nowNanos) {
  SDL_SetWindowTitle(window_, (title_ + " - " + note).c_str());
  titleNoteUntil_ = nowNanos + kTitleNoteNanos;
}

void SdlPresenter::presentIfChanged(const DisplayMemory& display, std::int64_t nowNanos) {
  if (titleNoteUntil_ >= 0 && nowNanos >= titleNoteUntil_) {
    SDL_SetWindowTitle(window_, title_.c_str());
    titleNoteUntil_ = -1;
  }
  if (!tracker_.update(display, nowNanos)) {
    return;
  }
  if (tracker_.whole()) {
    wholeFrameDue_ = true;
  }
  if (drawOnSurface_) {
    presentOnSurface();
    return;
  }
  presentWithRenderer(tracker_.frame().width == kPlaneWidth);
}

void SdlPresenter::presentWithRenderer(bool graphics) {
  const Image& frame = tracker_.frame();
  SDL_Texture* native = graphics ? planeTexture_ : textTexture_;
  SDL_UpdateTexture(native, nullptr, frame.pixels.data(), frame.width * 4);
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const SDL_Rect target = fourByThree(width, height);
  // Sharp bilinear: enlarged by whole factors with nearest pixels into a
  // texture of its own, then filtered linearly into the box.
  const int wide = frame.width * sharpBilinearFactor(frame.width, target.w);
  const int high = frame.height * sharpBilinearFactor(frame.height, target.h);
  if (enlarged_ == nullptr || enlargedWidth_ != wide || enlargedHeight_ != high) {
    if (enlarged_ != nullptr) {
      SDL_DestroyTexture(enlarged_);
    }
    enlarged_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE
                    ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, wide, high)
                    : nullptr;
    enlargedWidth_ = wide;
    enlargedHeight_ = high;
    if (enlarged_ != nullptr) {
      SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    }
  }
  SDL_Texture* shown = native;
  if (enlarged_ != nullptr && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
    SDL_RenderCopy(renderer_, native, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    shown = enlarged_;
  } else {
    SDL_SetTextureScaleMode(native, SDL_ScaleModeLinear);  // no second stage: plain linear
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, shown, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void SdlPresenter::presentOnSurface() {
  const Image& frame = tracker_.frame();
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
  if (surface == nullptr) {
    return;
  }
  const SDL_Rect box = fourByThree(surface->w, surface->h);
  const bool direct =
      surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
  if (SDL_MUSTLOCK(surface)) {
    SDL_LockSurface(surface);
  }
  // Only what changed is scaled and shown again, when the rest of the
  // window still holds the last frame as it was scaled.
  const bool same = direct && surface == lastSurface_ && surface->w == lastSurfaceWidth_ &&
                    surface->h == lastSurfaceHeight_ && !wholeFrameDue_;
  const PixelTarget target =
      direct ? PixelTarget{static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4, surface->w, surface->h}
             : PixelTarget{nullptr, surface->w, surface->w, surface->h};
  changedRects_.clear();
  if (same) {
    for (const PixelRect& part : tracker_.changes()) {
      const PixelRect shown = scaler_.scalePart(frame, target, part);
      changedRects_.push_back(SDL_Rect{shown.x, shown.y, shown.w, shown.h});
    }
  } else if (direct) {
    scaler_.scale(frame, target, box.x, box.y, box.w, box.h);
  } else {
    scaled_.resize(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
    scaler_.scale(frame, PixelTarget{scaled_.data(), surface->w, surface->w, surface->h}, box.x, box.y, box.w, box.h);
    SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, scaled_.data(), surface->w * 4,
                      surface->format->format, surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) {
    SDL_UnlockSurface(surface);
  }
  if (!same) {
    SDL_UpdateWindowSurface(window_);
  } else if (!changedRects_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, changedRects_.data(), static_cast<int>(changedRects_.size()));
  }
  lastSurface_ = surface;
  lastSurfaceWidth_ = surface->w;
  lastSurfaceHeight_ = surface->h;
  wholeFrameDue_ = false;
}

}  // namespace attractor::machine
