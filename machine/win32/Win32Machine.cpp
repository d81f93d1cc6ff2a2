#include "machine/win32/Win32Machine.h"

#include <algorithm>
#include <ctime>

#include "machine/files/WideNames.h"
#include "machine/win32/ConsoleStop.h"
#include "machine/win32/Win32Keymap.h"
#include "services/reals/FpuPrecision.h"

namespace attractor::machine {

namespace {

constexpr UINT kWakeMessage = WM_APP + 1;

double localTimeOfDaySeconds() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return local.wHour * 3600.0 + local.wMinute * 60.0 + local.wSecond + local.wMilliseconds / 1000.0;
}

// The console's stop, kept for the window's loop as the signal a POSIX
// shell would have seen; the window is woken to find it.
std::atomic<int> stopSignal{0};
std::atomic<HWND> stopWindow{nullptr};

BOOL WINAPI noteConsoleStop(DWORD event) {
  stopSignal.store(signalOfConsoleEvent(event));
  if (HWND window = stopWindow.load(); window != nullptr) {
    PostMessageW(window, kWakeMessage, 0, 0);
  }
  if (endsOnReturn(event)) {
    // This thread waits for the program's own end (the tone faded, the
    // session kept), which ends it too, within the system's grace.
    Sleep(INFINITE);
  }
  return TRUE;
}

bool held(int virtualKey) {
  return (static_cast<unsigned>(GetKeyState(virtualKey)) & 0x8000U) != 0;
}

bool locked(int virtualKey) {
  return (static_cast<unsigned>(GetKeyState(virtualKey)) & 1U) != 0;
}

// Ctrl without the left Ctrl that Windows sends along with AltGr.
Win32Modifiers modifiersNow() {
  const bool altGr = held(VK_RMENU) && held(VK_LCONTROL);
  Win32Modifiers m;
  m.shift = held(VK_SHIFT);
  m.ctrl = held(VK_RCONTROL) || (held(VK_LCONTROL) && !altGr);
  m.leftAlt = held(VK_LMENU);
  m.numLock = locked(VK_NUMLOCK);
  m.capsLock = locked(VK_CAPITAL);
  return m;
}

}  // namespace

std::unique_ptr<Win32Machine> Win32Machine::open(const std::string& title, std::string& error) {
  services::useExtendedPrecision();  // the window's thread renders and converts too
  std::unique_ptr<Win32Machine> m(new Win32Machine());
  QueryPerformanceFrequency(&m->frequency_);
  QueryPerformanceCounter(&m->start_);
  m->timeOfDay_ = localTimeOfDaySeconds();
  m->presenter_ = Win32Presenter::open(wideName(title), &Win32Machine::windowProcedure, m.get(), error);
  if (!m->presenter_) {
    return nullptr;
  }
  stopWindow.store(m->presenter_->window());
  SetConsoleCtrlHandler(noteConsoleStop, TRUE);
  return m;
}

Win32Machine::~Win32Machine() {
  SetConsoleCtrlHandler(noteConsoleStop, FALSE);
  stopWindow.store(nullptr);
  speaker_.reset();
  presenter_.reset();
}

void Win32Machine::setEventSink(MachineEvents* sink) {
  events_.setSink(sink);
}

std::int64_t Win32Machine::nowNanos() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const std::int64_t ticks = now.QuadPart - start_.QuadPart;
  const std::int64_t perSecond = frequency_.QuadPart;
  return ticks / perSecond * 1'000'000'000 + ticks % perSecond * 1'000'000'000 / perSecond;
}

void Win32Machine::sleepUntil(std::int64_t nanos) {
  events_.sleepFor(std::chrono::nanoseconds(nanos - nowNanos()));
}

std::string Win32Machine::startSpeaker(bool speakerFilter) {
  std::string error;
  speaker_ = Win32Speaker::open(
      Win32Speaker::Clock{[this] { return nowNanos(); }, [this](std::int64_t until) { events_.runToneTimer(until); }},
      speakerFilter, error);
  return speaker_ ? "" : error;
}

void Win32Machine::setSpeaker(const SpeakerChange& change) {
  if (speaker_) {
    speaker_->push(change);
  }
}

void Win32Machine::logicEnded() {
  logicEnded_.store(true);
  PostMessageW(presenter_->window(), kWakeMessage, 0, 0);
}

LRESULT CALLBACK Win32Machine::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Asked from the window's creation on, before the machine is known.
  if (message == WM_GETMINMAXINFO) {
    Win32Presenter::limitSize(window, *reinterpret_cast<MINMAXINFO*>(lParam));
    return 0;
  }
  auto* self = reinterpret_cast<Win32Machine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || !self->presenter_) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->handle(window, message, wParam, lParam);
}

LRESULT Win32Machine::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      presenter_->resized();
      return 0;
    case WM_PAINT:
      presenter_->paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the picture covers the whole client area
    case WM_CLOSE:
      closed_ = true;
      events_.requestClose();
      return 0;  // the window stays until the logic has ended
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (message == WM_SYSKEYDOWN && wParam == VK_F4) {
        return DefWindowProcW(window, message, wParam, lParam);  // Alt+F4 closes the window, as everywhere
      }
      keyPressed_ |= keyDown(wParam, lParam);
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Windows sends Print Screen's release alone.
      if (wParam == VK_SNAPSHOT && !printScreenDown_) {
        presenter_->savePicture(display_, nowNanos());
      }
      printScreenDown_ = false;
      return message == WM_SYSKEYUP ? DefWindowProcW(window, message, wParam, lParam) : 0;
    case WM_CHAR:
    case WM_SYSCHAR:
      if (message == WM_CHAR) {
        typed(static_cast<wchar_t>(wParam));
      }
      return 0;  // no menu beeps for Alt and a letter
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool Win32Machine::keyDown(WPARAM virtualKey, LPARAM lParam) {
  typedKeys_.settle();
  const bool repeat = (static_cast<std::uintptr_t>(lParam) & (1U << 30)) != 0;
  const Win32Modifiers modifiers = modifiersNow();
  if (virtualKey == VK_RETURN && held(VK_MENU)) {
    if (!repeat) {
      presenter_->toggleFullScreen();
    }
    return false;
  }
  if (virtualKey == VK_PAUSE && !modifiers.ctrl && pauseKey_) {
    if (!repeat) {
      pauseKey_();
    }
    return false;
  }
  // The PC's BIOS took Print Screen for itself; here it keeps the picture.
  if (virtualKey == VK_SNAPSHOT) {
    if (!repeat) {
      presenter_->savePicture(display_, nowNanos());
    }
    printScreenDown_ = true;
    return false;
  }
  const UINT mapped = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_CHAR);
  const bool deadKey = (mapped & 0x80000000U) != 0;
  const auto symbol = static_cast<char32_t>(mapped & 0xFFFFU);
  const char32_t unshifted = symbol >= U'A' && symbol <= U'Z' ? symbol - U'A' + U'a' : symbol;
  const auto host = win32KeyEvent(scanCodeOf(lParam), extendedKey(lParam), modifiers, unshifted);
  if (!host) {
    return true;
  }
  // The character comes as WM_CHAR right after the key; a dead key sends
  // none (its character comes with the next key).
  const LayoutCharacter layout{deadKey ? LayoutCharacter::Kind::dead : LayoutCharacter::Kind::unknown, 0};
  typedKeys_.keyDown(*host, mayType(*host), layout);
  return true;
}

void Win32Machine::typed(wchar_t unit) {
  // A character past the first plane comes as two messages, one surrogate each.
  if (unit >= 0xD800 && unit < 0xDC00) {
    highSurrogate_ = unit;
    return;
  }
  std::wstring character;
  if (unit >= 0xDC00 && unit < 0xE000) {
    if (highSurrogate_ == 0) {
      return;
    }
    character += highSurrogate_;
  }
  highSurrogate_ = 0;
  if (unit < 0x20 || unit == 0x7F) {
    return;  // Enter, Tab, Backspace, Escape and Ctrl's letters: the key itself says them
  }
  character += unit;
  typedKeys_.text(narrowName(character));
}

void Win32Machine::pumpMessages(DWORD timeoutMs) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs, QS_ALLINPUT);
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    if (message.message == WM_QUIT) {
      closed_ = true;
      events_.requestClose();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  typedKeys_.settle();  // a press still waiting brought no text
}

void Win32Machine::runWindow(const std::function<bool()>& holdScreen) {
  const std::int64_t framePeriod = 1'000'000'000 / presenter_->refreshHz();
  std::int64_t nextFrame = nowNanos();
  bool holding = false;
  for (;;) {
    const std::int64_t now = nowNanos();
    if (now >= nextFrame) {
      presenter_->presentIfChanged(display_, now);
      nextFrame += framePeriod;
      if (nextFrame < now) {
        nextFrame = now + framePeriod;  // fell behind: do not present in a burst
      }
    }
    const std::int64_t waitMs = (nextFrame - nowNanos()) / 1'000'000;
    keyPressed_ = false;
    closed_ = false;
    pumpMessages(static_cast<DWORD>(std::max<std::int64_t>(waitMs, 1)));
    if (const int signal = stopSignal.exchange(0); signal != 0 && stoppedBy_ == 0) {
      stoppedBy_ = signal;
      closed_ = true;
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
    if (holding && (keyPressed_ || closed_)) {
      return;
    }
  }
}

}  // namespace attractor::machine
