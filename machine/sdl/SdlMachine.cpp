#include "machine/sdl/SdlMachine.h"

#include <SDL.h>

#include <cstdlib>
#include <ctime>
#include <string_view>

#include "machine/ScaleImage.h"
#include "machine/sdl/SdlKeymap.h"

namespace attractor::machine {

namespace {

double localTimeOfDaySeconds() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sub = now - std::chrono::system_clock::from_time_t(seconds);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + std::chrono::duration<double>(sub).count();
}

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

std::unique_ptr<SdlMachine> SdlMachine::open(const std::string& title, std::string& error) {
  // Only drivers that show a picture: without a display SDL would fall back
  // to its invisible offscreen driver. SDL_VIDEODRIVER still overrides this.
  auto isSet = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  std::string drivers;
  if (isSet("DISPLAY"))
    drivers += "x11,";
  if (isSet("WAYLAND_DISPLAY"))
    drivers += "wayland,";
  drivers += "KMSDRM";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return nullptr;
  }
  std::unique_ptr<SdlMachine> m(new SdlMachine());
  m->timeOfDay_ = localTimeOfDaySeconds();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  m->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (m->window_ != nullptr) {
    m->renderer_ = SDL_CreateRenderer(m->window_, -1, 0);
  }
  if (m->renderer_ == nullptr) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return nullptr;
  }
  m->textTexture_ = SDL_CreateTexture(m->renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                      kTextPixelWidth, kTextPixelHeight);
  m->planeTexture_ =
      SDL_CreateTexture(m->renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kPlaneWidth, kPlaneHeight);
  if (m->textTexture_ == nullptr || m->planeTexture_ == nullptr) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    return nullptr;
  }
  if (rendersInSoftware(m->renderer_)) {
    // Drawn on the processor anyway: scaling the frame straight into the
    // window's own surface costs a fraction of a software 3D pipeline.
    SDL_DestroyTexture(m->planeTexture_);
    SDL_DestroyTexture(m->textTexture_);
    SDL_DestroyRenderer(m->renderer_);
    m->planeTexture_ = nullptr;
    m->textTexture_ = nullptr;
    m->renderer_ = nullptr;
    m->drawOnSurface_ = true;
    // The window's surface itself, not one that SDL would again show
    // through a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
    m->refreshHz_ = mode.refresh_rate;
  }
  m->wakeEventType_ = SDL_RegisterEvents(1);
  m->shown_ = std::make_unique<DisplaySnapshot>();
  m->latest_ = std::make_unique<DisplaySnapshot>();
  return m;
}

SdlMachine::~SdlMachine() {
  speaker_.reset();
  if (planeTexture_ != nullptr)
    SDL_DestroyTexture(planeTexture_);
  if (textTexture_ != nullptr)
    SDL_DestroyTexture(textTexture_);
  if (renderer_ != nullptr)
    SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr)
    SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlMachine::setEventSink(MachineEvents* sink) {
  const std::scoped_lock lock(sinkMutex_);
  sink_ = sink;
}

std::int64_t SdlMachine::nowNanos() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
}

void SdlMachine::sleepUntil(std::int64_t nanos) {
  std::unique_lock lock(sleepMutex_);
  const std::uint64_t seen = eventCount_;
  sleepWake_.wait_until(lock, start_ + std::chrono::nanoseconds(nanos), [&] { return eventCount_ != seen; });
}

std::string SdlMachine::startSpeaker(bool speakerFilter) {
  std::string error;
  speaker_ = SdlSpeaker::open(
      SdlSpeaker::Clock{[this] { return nowNanos(); }, [this](std::int64_t until) { runToneTimer(until); }},
      speakerFilter, error);
  return speaker_ ? "" : error;
}

void SdlMachine::setSpeaker(const SpeakerChange& change) {
  if (speaker_) {
    speaker_->push(change);
  }
}

void SdlMachine::runToneTimer(std::int64_t untilNanos) {
  const std::scoped_lock lock(sinkMutex_);
  if (sink_ != nullptr) {
    sink_->runToneTimer(untilNanos);
  }
}

void SdlMachine::wakeSleeper() {
  {
    const std::scoped_lock lock(sleepMutex_);
    ++eventCount_;
  }
  sleepWake_.notify_all();
}

void SdlMachine::logicEnded() {
  logicEnded_.store(true);
  SDL_Event wake{};
  wake.type = wakeEventType_;
  SDL_PushEvent(&wake);
}

void SdlMachine::handleEvents(int timeoutMs, bool& keyPressed, bool& closed) {
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, timeoutMs) == 0) {
    return;
  }
  do {
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      closed = true;
      const std::scoped_lock lock(sinkMutex_);
      if (sink_ != nullptr) {
        sink_->closeRequested();
      }
      wakeSleeper();
    } else if (e.type == SDL_KEYDOWN) {
      const auto& key = e.key.keysym;
      if (key.scancode == SDL_SCANCODE_RETURN && (key.mod & KMOD_ALT) != 0) {
        if (e.key.repeat == 0) {
          const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        continue;
      }
      keyPressed = true;
      if (const auto host = pcKeyForHost(key.scancode, key.mod)) {
        const std::scoped_lock lock(sinkMutex_);
        if (sink_ != nullptr) {
          static_cast<void>(sink_->keyPressed(pcKeyPress(host->makeCode, host->modifiers)));
        }
      }
      wakeSleeper();
    } else if (e.type == SDL_WINDOWEVENT) {
      shownOnce_ = false;  // exposed or resized: draw again
    }
  } while (SDL_PollEvent(&e) != 0);
}

void SdlMachine::presentIfChanged() {
  const bool graphics = display_.mode() == DisplayMode::graphics;
  display_.snapshot(*latest_, graphics);
  const BlinkPhase blink = blinkPhaseAt(nowNanos());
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

void SdlMachine::presentOnSurface() {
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

void SdlMachine::runWindow(const std::function<bool()>& holdScreen) {
  using Clock = std::chrono::steady_clock;
  const auto framePeriod = std::chrono::nanoseconds(1'000'000'000 / refreshHz_);
  auto nextFrame = Clock::now();
  bool holding = false;
  for (;;) {
    const auto now = Clock::now();
    if (now >= nextFrame) {
      presentIfChanged();
      nextFrame += framePeriod;
      if (nextFrame < now) {
        nextFrame = now + framePeriod;  // fell behind: do not present in a burst
      }
    }
    const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame - Clock::now()).count();
    bool keyPressed = false;
    bool closed = false;
    handleEvents(static_cast<int>(std::max<std::int64_t>(waitMs, 1)), keyPressed, closed);
    if (logicEnded_.load() && !holding) {
      holding = holdScreen();
      if (!holding) {
        return;
      }
      presentIfChanged();
      continue;
    }
    if (holding && (keyPressed || closed)) {
      return;
    }
  }
}

}  // namespace attractor::machine
