#pragma once
// The window's frame around its client area, apart from any window: where
// it opens, how small it may be made, and its borderless full-screen style.
#include <windows.h>

#include <algorithm>

#include "machine/display/WindowSize.h"

namespace attractor::machine {

// The style of a window with a title bar and borders, the one it opens in.
inline constexpr DWORD kWindowedStyle = WS_OVERLAPPEDWINDOW;

// The outer size of a window of `style` whose client area is `client`.
inline SIZE frameAround(WindowSize client, DWORD style) {
  RECT frame{0, 0, client.width, client.height};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// WM_GETMINMAXINFO's smallest tracking size: the client area no smaller
// than the graphics plane, in the window's present style (bordered, or
// borderless in full screen).
inline POINT minimumTrackSize(DWORD style) {
  const SIZE frame = frameAround(kMinimumWindow, style);
  return POINT{frame.cx, frame.cy};
}

// The top left corner of a frame of `size` centred in the work area; at the
// work area's own corner where the frame is larger than it.
inline POINT centredIn(const RECT& work, SIZE size) {
  return POINT{work.left + std::max<LONG>(0, (work.right - work.left - size.cx) / 2),
               work.top + std::max<LONG>(0, (work.bottom - work.top - size.cy) / 2)};
}

// Full screen as a window without title bar or borders (a pop-up) at the
// monitor's bounds; every other style bit (visible, enabled) kept.
inline LONG_PTR borderlessStyle(LONG_PTR windowed) {
  return (windowed & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW)) | WS_POPUP;
}

}  // namespace attractor::machine
