#include "machine/sdl/SdlMachine.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string_view>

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

// The one signal the process was asked to stop by; a signal handler can
// only leave it in a lock-free atomic for the window's loop to find.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void noteStopSignal(int signal) {
  stopSignal.store(signal);
}

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  // The terminal closed (SIGHUP) and Ctrl+\ (SIGQUIT, which would dump
  // core) end it as SIGINT and SIGTERM do: the session kept, the status the
  // signal's.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

std::unique_ptr<SdlMachine> SdlMachine::open(const std::string& title, Drawing drawing, std::string& error) {
  // Only drivers that show a picture: without a display SDL would fall back
  // to its invisible offscreen driver. A non-empty SDL_VIDEODRIVER still
  // overrides this.
  auto isSet = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  std::string drivers;
  if (isSet("DISPLAY")) {
    drivers += "x11,";
  }
  if (isSet("WAYLAND_DISPLAY")) {
    drivers += "wayland,";
  }
  drivers += "KMSDRM";
  // An empty SDL_VIDEODRIVER names no driver: SDL would try them all and
  // could take the invisible one, so it counts as unset.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool emptyAsked = asked != nullptr && *asked == '\0';
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), emptyAsked ? SDL_HINT_OVERRIDE : SDL_HINT_NORMAL);
  // The program's own handlers, which keep the signal for the exit status.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  catchStopSignals();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    const bool consoleOnly = !isSet("SDL_VIDEODRIVER") && drivers == "KMSDRM";
    error = std::string("no display to open a window on (") +
            (consoleOnly ? "neither DISPLAY nor WAYLAND_DISPLAY is set, and the console offers none: " : "") +
            SDL_GetError() + ")";
    return nullptr;
  }
  std::unique_ptr<SdlMachine> m(new SdlMachine());
  m->timeOfDay_ = localTimeOfDaySeconds();
  m->presenter_ = SdlPresenter::open(title, drawing, error);
  if (!m->presenter_) {
    return nullptr;
  }
  m->wakeEventType_ = SDL_RegisterEvents(1);
  SDL_StartTextInput();  // the characters of the user's layout
  m->x11Keyboard_ = X11Keyboard::forWindow(m->presenter_->window());
  m->takeSystemLocks();  // SDL would learn them only when the window gains focus
  return m;
}

SdlMachine::~SdlMachine() {
  speaker_.reset();
  presenter_.reset();
  SDL_Quit();
}

void SdlMachine::setEventSink(MachineEvents* sink) {
  events_.setSink(sink);
}

std::int64_t SdlMachine::nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
}

void SdlMachine::sleepUntil(std::int64_t nanos) {
  events_.sleepFor(std::chrono::nanoseconds(nanos - nowNanos()));
}

std::string SdlMachine::startSpeaker(bool speakerFilter) {
  std::string error;
  speaker_ = SdlSpeaker::open(
      SdlSpeaker::Clock{[this] { return nowNanos(); }, [this](std::int64_t until) { events_.runToneTimer(until); }},
      speakerFilter, error);
  return speaker_ ? "" : error;
}

void SdlMachine::setSpeaker(const SpeakerChange& change) {
  if (speaker_) {
    speaker_->push(change);
  }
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
      events_.requestClose();
    } else if (e.type == SDL_KEYDOWN) {
      presenter_->keysTyped();
      keyPressed |= handleKeyDown(e.key);
    } else if (e.type == SDL_TEXTINPUT) {
      typedKeys_.text(e.text.text);
    } else if (e.type == SDL_MOUSEMOTION) {
      presenter_->pointerMoved();
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      presenter_->resized(e.window.data1, e.window.data2);
    } else if (e.type == SDL_WINDOWEVENT) {
      presenter_->invalidate();  // exposed or moved: draw again
    }
  } while (SDL_PollEvent(&e) != 0);
  typedKeys_.settle();  // a press still waiting brought no text
}

void SdlMachine::takeSystemLocks() {
  if (!x11Keyboard_) {
    return;
  }
  const LockStates locks = x11Keyboard_->locks();
  const int others = SDL_GetModState() & ~(KMOD_NUM | KMOD_CAPS);
  SDL_SetModState(static_cast<SDL_Keymod>(others | (locks.numLock ? KMOD_NUM : 0) | (locks.capsLock ? KMOD_CAPS : 0)));
}

bool SdlMachine::handleKeyDown(const SDL_KeyboardEvent& event) {
  typedKeys_.settle();
  takeSystemLocks();
  SDL_Keysym key = event.keysym;
  key.mod = static_cast<Uint16>((key.mod & ~(KMOD_NUM | KMOD_CAPS)) | (SDL_GetModState() & (KMOD_NUM | KMOD_CAPS)));
  if (key.scancode == SDL_SCANCODE_RETURN && (key.mod & KMOD_ALT) != 0) {
    if (event.repeat == 0) {
      presenter_->toggleFullScreen();
    }
    return false;
  }
  if (key.scancode == SDL_SCANCODE_PAUSE && (key.mod & KMOD_CTRL) == 0 && pauseKey_) {
    if (event.repeat == 0) {
      pauseKey_();
    }
    return false;
  }
  // The PC's BIOS took Print Screen for itself and the program never saw
  // it; here it keeps the picture.
  if (key.scancode == SDL_SCANCODE_PRINTSCREEN) {
    if (event.repeat == 0) {
      presenter_->savePicture(display_, nowNanos());
    }
    return false;
  }
  const auto host = hostKeyEvent(key.scancode, key.sym, key.mod);
  if (!host) {
    return true;
  }
  // A key that may type something waits for the text the layout makes of
  // it, which SDL sends right after the key; without that text, the
  // layout's character for the key stands.
  const bool waits = mayType(*host);
  LayoutCharacter layout;
  if (waits && x11Keyboard_) {
    const KeyModifiers held{host->modifiers.shift, (key.mod & (KMOD_RALT | KMOD_MODE)) != 0,
                            LockStates{host->numLock, host->capsLock}};
    layout = x11Keyboard_->characterOf(host->keySymbol, held);
  }
  typedKeys_.keyDown(*host, waits, layout);
  return true;
}

// Kept on purpose: docs/kept-behaviours.md, "Closing the window, SIGINT and SIGTERM end the program at once"
// (SIGHUP and SIGQUIT too).

void SdlMachine::runWindow(const std::function<bool()>& holdScreen) {
  using Clock = std::chrono::steady_clock;
  const auto framePeriod = std::chrono::nanoseconds(1'000'000'000 / presenter_->refreshHz());
  auto nextFrame = Clock::now();
  bool holding = false;
  for (;;) {
    const auto now = Clock::now();
    if (now >= nextFrame) {
      presenter_->presentIfChanged(display_, nowNanos());
      nextFrame += framePeriod;
      if (nextFrame < now) {
        nextFrame = now + framePeriod;  // fell behind: do not present in a burst
      }
    }
    const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame - Clock::now()).count();
    bool keyPressed = false;
    bool closed = false;
    handleEvents(static_cast<int>(std::max<std::int64_t>(waitMs, 1)), keyPressed, closed);
    if (const int signal = stopSignal.exchange(0); signal != 0 && stoppedBy_ == 0) {
      stoppedBy_ = signal;
      closed = true;
      events_.requestClose();
    }
    if (logicEnded_.load() && !holding) {
      holding = holdScreen();
      if (!holding) {
        return;
      }
      presenter_->presentIfChanged(display_, nowNanos());
      continue;
    }
    if (holding && (keyPressed || closed)) {
      return;
    }
  }
}

}  // namespace attractor::machine
