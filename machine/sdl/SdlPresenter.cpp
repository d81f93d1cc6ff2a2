#include "machine/sdl/SdlPresenter.h"

#include <SDL.h>

#include <string_view>

#include "machine/ScaleImage.h"

namespace attractor::machine {

namespace {

// The largest 4:3 rectangle centred in the window.
SDL_Rect fourByThree(int width, int height) {
  SDL_Rect r{0, 0, width, height};
  if (width * 3 > height * 4) {
    r.w = height * 4 / 3;
    r.x = (width - r.w) / 2;
  } else {
    r.h = width * 3 / 4;
    r.y = (height - r.h) / 2;
  }
  return r;
}

// Whether the blink phase changes the picture: a visible cursor or a cell
// with the blink bit.
bool showsBlinking(const DisplaySnapshot& display) {
  if (display.cursorVisible) {
    return true;
  }
  for (const TextCell& cell : display.cells) {
    if ((cell.attribute & 0x80) != 0) {
      return true;
    }
  }
  return false;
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
  auto* getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));  // NOLINT
  const unsigned char* text = getString != nullptr ? getString(kGlRenderer) : nullptr;
  if (text == nullptr) {
    return false;
  }
  const std::string_view glRenderer(reinterpret_cast<const char*>(text));  // NOLINT
  for (const std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (glRenderer.find(soft) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::unique_ptr<SdlPresenter> SdlPresenter::open(const std::string& title, std::string& error) {
  std::unique_ptr<SdlPresenter> p(new SdlPresenter());
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  p->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (p->window_ != nullptr) {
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
  if (rendersInSoftware(p->renderer_)) {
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
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
    p->refreshHz_ = mode.refresh_rate;
  }
  p->shown_ = std::make_unique<DisplaySnapshot>();
  p->latest_ = std::make_unique<DisplaySnapshot>();
  return p;
}

SdlPresenter::~SdlPresenter() {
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

void SdlPresenter::toggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  invalidate();
}

void SdlPresenter::presentIfChanged(const DisplayMemory& display, std::int64_t nowNanos) {
  const bool graphics = display.mode() == DisplayMode::graphics;
  display.snapshot(*latest_, graphics);
  const BlinkPhase blink = blinkPhaseAt(nowNanos);
  const bool blinkChanged = blink.cursorOn != shownBlink_.cursorOn || blink.textOn != shownBlink_.textOn;
  const bool blinkMatters = !graphics && blinkChanged && showsBlinking(*latest_);
  if (shownOnce_ && !blinkMatters && *latest_ == *shown_) {
    return;
  }
  std::swap(latest_, shown_);
  shownBlink_ = blink;
  shownOnce_ = true;
  renderFrame(*shown_, blink, frame_);
  if (drawOnSurface_) {
    presentOnSurface();
    return;
  }
  presentWithRenderer(graphics);
}

void SdlPresenter::presentWithRenderer(bool graphics) {
  SDL_Texture* texture = graphics ? planeTexture_ : textTexture_;
  SDL_UpdateTexture(texture, nullptr, frame_.pixels.data(), frame_.width * 4);
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const SDL_Rect target = fourByThree(width, height);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void SdlPresenter::presentOnSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
  if (surface == nullptr) {
    return;
  }
  const SDL_Rect target = fourByThree(surface->w, surface->h);
  const bool direct =
      surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
  if (SDL_MUSTLOCK(surface)) {
    SDL_LockSurface(surface);
  }
  if (direct) {
    scaleNearest(frame_,
                 PixelTarget{static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4, surface->w, surface->h},
                 target.x, target.y, target.w, target.h);
  } else {
    scaled_.resize(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
    scaleNearest(frame_, PixelTarget{scaled_.data(), surface->w, surface->w, surface->h}, target.x, target.y, target.w,
                 target.h);
    SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, scaled_.data(), surface->w * 4,
                      surface->format->format, surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) {
    SDL_UnlockSurface(surface);
  }
  SDL_UpdateWindowSurface(window_);
}

}  // namespace attractor::machine
