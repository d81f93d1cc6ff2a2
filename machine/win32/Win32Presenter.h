#pragma once
// The window's picture, on the window's thread: the frame rendered from
// display memory, scaled "sharp bilinear" (ClientPicture) into a DIB
// section of the client area's own size and shown one to one. Alt+Enter
// makes the window borderless at its monitor's bounds and back.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "machine/display/ClientPicture.h"
#include "machine/display/DisplayMemory.h"

namespace attractor::machine {

class Win32Presenter {
 public:
  // Opens the window with this procedure (its user data is `owner`);
  // nullptr with a reason when it cannot.
  static std::unique_ptr<Win32Presenter> open(const std::wstring& title, WNDPROC procedure, void* owner,
                                              std::string& error);
  ~Win32Presenter();
  Win32Presenter(const Win32Presenter&) = delete;
  Win32Presenter& operator=(const Win32Presenter&) = delete;

  [[nodiscard]] HWND window() const { return window_; }
  [[nodiscard]] int refreshHz() const { return refreshHz_; }
  // Shows the display as it is now, if anything visible changed.
  void presentIfChanged(const DisplayMemory& display, std::int64_t nowNanos);
  // WM_PAINT: the image as last scaled.
  void paint();
  // WM_SIZE: a new client area, scaled whole at the next present.
  void resized();
  void toggleFullScreen();
  // WM_GETMINMAXINFO, from the window's creation on: the client area no
  // smaller than the graphics plane in the window's present style.
  static void limitSize(HWND window, MINMAXINFO& limits);
  // Print Screen: the picture as it is now into the user's Pictures folder;
  // the title says where, or why not, for a while.
  void savePicture(const DisplayMemory& display, std::int64_t nowNanos);

 private:
  Win32Presenter() = default;
  void makeTarget(int width, int height);
  void showTitleNote(const std::string& note, std::int64_t nowNanos);

  static constexpr std::int64_t kTitleNoteNanos = 4'000'000'000;
  std::wstring title_;
  std::int64_t titleNoteUntil_ = -1;

  HWND window_ = nullptr;
  HDC memory_ = nullptr;  // holds the DIB section
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int refreshHz_ = 60;

  bool fullScreen_ = false;
  LONG_PTR windowedStyle_ = 0;
  RECT windowedRect_{};

  ClientPicture picture_;
};

}  // namespace attractor::machine
