#pragma once
// Whether the desktop answers a window's request for full screen. On X a
// window asks the window manager; without one (a bare X server, a kiosk
// session) or with one that does not offer full screen, the request is
// never answered and the window has to cover the display itself.
struct SDL_Window;

namespace attractor::machine {

bool desktopAnswersFullScreen(SDL_Window* window);

}  // namespace attractor::machine
