/*
 * Finds out whether a window manager is there to act on a full-screen request, by reading X
 * properties into plain vectors and judging those apart from any X call. SdlPresenter::open asks
 * once, after showing the window, and toggleFullScreen goes by that answer from then on, so a
 * window manager started or stopped later goes unnoticed. Outside X the answer is yes.
 */
#include "machine/sdl/DesktopFullScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

#include <algorithm>
#include <span>

namespace attractor::machine {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The window property `property` of `window`, as 32-bit items.
struct WindowProperty {
  unsigned char* data = nullptr;
  unsigned long items = 0;  // Xlib's type
  WindowProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long after = 0;  // Xlib's type
    // A property the window lacks still returns Success, but with format 0, so the format test is
    // what rejects it. At most 1024 items are read.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &actualFormat, &items, &after,
                           &data) != Success ||
        actualFormat != 32) {
      items = 0;
    }
  }
  ~WindowProperty() {
    if (data != nullptr) {
      XFree(data);
    }
  }
  // The destructor frees data, so a copy would free it twice.
  WindowProperty(const WindowProperty&) = delete;
  WindowProperty& operator=(const WindowProperty&) = delete;
  // Xlib hands 32-bit items over as longs.
  [[nodiscard]] std::span<const unsigned long> values() const {
    return {reinterpret_cast<const unsigned long*>(data), items};
  }
};

// What the X server holds about its window manager.
bool windowManagerOffersFullScreen(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  WindowManagerHints hints;
  const WindowProperty onRoot(display, root, check, XA_WINDOW);
  hints.rootCheck.assign(onRoot.values().begin(), onRoot.values().end());
  // With nothing on the root there is no window to ask; managerCheck stays empty and
  // offersFullScreen says no.
  if (!hints.rootCheck.empty()) {
    const WindowProperty onManager(display, static_cast<Window>(hints.rootCheck.front()), check, XA_WINDOW);
    hints.managerCheck.assign(onManager.values().begin(), onManager.values().end());
  }
  const WindowProperty supported(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM);
  hints.supported.assign(supported.values().begin(), supported.values().end());
  hints.fullScreenState = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  return offersFullScreen(hints);
}
#endif

}  // namespace

bool offersFullScreen(const WindowManagerHints& hints) {
  if (hints.rootCheck.empty()) {
    return false;
  }
  const unsigned long manager = hints.rootCheck.front();
  // If the root names window 0x40, window 0x40 must name 0x40 too; an empty or different answer
  // fails.
  if (hints.managerCheck.empty() || hints.managerCheck.front() != manager) {
    return false;  // left behind by a window manager that has gone
  }
  return std::find(hints.supported.begin(), hints.supported.end(), hints.fullScreenState) != hints.supported.end();
}

bool desktopAnswersFullScreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // When SDL cannot tell the window system, toggleFullScreen makes the ordinary request instead of
  // covering the display itself.
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
    return true;
  }
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    return windowManagerOffersFullScreen(info.info.x11.display);
  }
#endif
  return true;  // Wayland compositors and the console answer it themselves
}

}  // namespace attractor::machine
