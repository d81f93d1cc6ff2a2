#pragma once
// Whether the desktop answers a window's request for full screen. On X a
// window asks the window manager; without one (a bare X server, a kiosk
// session) or with one that does not offer full screen, the request is
// never answered and the window has to cover the display itself.
#include <vector>

struct SDL_Window;

namespace attractor::machine {

bool desktopAnswersFullScreen(SDL_Window* window);

// What X says about its window manager (window ids and atoms as Xlib hands
// them over): a window manager that follows the desktop's window-manager
// hints names a window of its own on the root window and on that window
// itself, and lists the full-screen state among those it supports.
struct WindowManagerHints {
  std::vector<unsigned long> rootCheck;     // the root window's _NET_SUPPORTING_WM_CHECK
  std::vector<unsigned long> managerCheck;  // the same on the window it names
  std::vector<unsigned long> supported;     // the root window's _NET_SUPPORTED
  unsigned long fullScreenState = 0;        // _NET_WM_STATE_FULLSCREEN
};
bool offersFullScreen(const WindowManagerHints& hints);

}  // namespace attractor::machine
