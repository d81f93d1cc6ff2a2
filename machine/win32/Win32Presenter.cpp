/*
 * Opens the program's window and copies a scaled picture of the display memory into it. A memory
 * device context holds a bitmap of the client area's size; picture_ draws straight into that
 * bitmap's pixels, and both presenting and painting only copy out of it. A new client size
 * replaces the bitmap and hands picture_ the new pixels. Short notes borrow the title bar and are
 * taken down by a later present.
 */
#include "machine/win32/Win32Presenter.h"

#include <algorithm>
#include <ctime>
#include <iostream>

#include "machine/display/Screenshot.h"
#include "machine/display/WindowSize.h"
#include "machine/files/WideNames.h"
#include "machine/win32/Win32WindowFrame.h"

namespace attractor::machine {

namespace {

constexpr const wchar_t* kWindowClass = L"ChaosPairsWindow";

// The first client size: the 4:3 box at a whole multiple of the text
// screen's width (720 x 540, 1440 x 1080, ...), the largest that fits nine
// tenths of the work area.
WindowSize startSize() {
  // These bounds stand if the system call fails: a 4:3 area one text screen wide, 720 x 540.
  RECT work{0, 0, kTextPixelWidth, kTextPixelWidth * 3 / 4};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return firstWindowSize(work.right - work.left, work.bottom - work.top);
}

}  // namespace

std::unique_ptr<Win32Presenter> Win32Presenter::open(const std::wstring& title, WNDPROC procedure, void* owner,
                                                     std::string& error) {
  std::unique_ptr<Win32Presenter> p(new Win32Presenter());
  p->title_ = title;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));  // the program's own icon resource
  windowClass.hIconSm = windowClass.hIcon;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0) {
    error = "cannot register the window's class (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  const SIZE frame = frameAround(startSize(), kWindowedStyle);
  // Starts as the frame itself, so a failed query gives a centring offset of 0 and the window
  // opens at 0, 0.
  RECT work{0, 0, frame.cx, frame.cy};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const POINT at = centredIn(work, frame);
  p->window_ = CreateWindowExW(0, kWindowClass, title.c_str(), kWindowedStyle, at.x, at.y, frame.cx, frame.cy, nullptr,
                               nullptr, instance, owner);
  if (p->window_ == nullptr) {
    error = "cannot open a window (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  HDC screen = GetDC(p->window_);
  p->memory_ = CreateCompatibleDC(screen);
  // Windows reports 0 or 1 for a display's default rate, which is no usable number; refreshHz_
  // then keeps its 60.
  if (const int hz = GetDeviceCaps(screen, VREFRESH); hz > 1) {
    p->refreshHz_ = hz;
  }
  ReleaseDC(p->window_, screen);
  ShowWindow(p->window_, SW_SHOWNORMAL);
  // The caller has no presenter until this function returns, so the first bitmap is made here and
  // not left to a size message.
  p->resized();
  return p;
}

// The order matters: a bitmap still selected into a device context cannot be deleted, and a class
// cannot be unregistered while a window of it exists. The null checks let a half-opened presenter
// be destroyed too.
Win32Presenter::~Win32Presenter() {
  if (memory_ != nullptr) {
    if (previous_ != nullptr) {
      SelectObject(memory_, previous_);
    }
    DeleteDC(memory_);
  }
  if (bitmap_ != nullptr) {
    DeleteObject(bitmap_);
  }
  if (window_ != nullptr) {
    DestroyWindow(window_);
  }
  UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
}

void Win32Presenter::makeTarget(int width, int height) {
  if (bitmap_ != nullptr) {
    SelectObject(memory_, previous_);
    DeleteObject(bitmap_);
    bitmap_ = nullptr;
  }
  // The old pixels went with their bitmap, so picture_ must let go of them even if no new bitmap
  // can be made.
  picture_.setTarget(PixelTarget{nullptr, 0, 0, 0});
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;  // top row first, as the scaler writes
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;  // 0x00RRGGBB, the frame's own pixels
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap_ != nullptr) {
    previous_ = SelectObject(memory_, bitmap_);
    // Rows of 32-bit pixels need no padding, so each starts exactly width_ pixels after the last.
    // The bitmap owns this memory.
    picture_.setTarget(PixelTarget{static_cast<std::uint32_t*>(bits), width_, width_, height_});
  }
}

void Win32Presenter::resized() {
  RECT client{};
  GetClientRect(window_, &client);
  const int w = client.right - client.left;
  const int h = client.bottom - client.top;
  // The old bitmap is kept, so a window restored to its former size needs no new one.
  if (w <= 0 || h <= 0) {
    return;  // minimised
  }
  // A missing bitmap is tried again even at an unchanged size.
  if (w != width_ || h != height_ || bitmap_ == nullptr) {
    makeTarget(w, h);
  }
}

void Win32Presenter::presentIfChanged(const DisplayMemory& display, std::int64_t nowNanos) {
  // Checked before the early return below, so the title comes back even when the picture stands
  // still.
  if (titleNoteUntil_ >= 0 && nowNanos >= titleNoteUntil_) {
    SetWindowTextW(window_, title_.c_str());
    titleNoteUntil_ = -1;
  }
  const std::vector<PixelRect>& written = picture_.update(display, nowNanos);
  if (written.empty()) {
    return;
  }
  HDC dc = GetDC(window_);
  for (const PixelRect& part : written) {
    BitBlt(dc, part.x, part.y, part.w, part.h, memory_, part.x, part.y, SRCCOPY);
  }
  ReleaseDC(window_, dc);
}

// BeginPaint and EndPaint run even with nothing drawn yet: they mark the area as painted, without
// which Windows would keep sending WM_PAINT.
void Win32Presenter::paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  if (picture_.drawn()) {
    const RECT& r = paint.rcPaint;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory_, r.left, r.top, SRCCOPY);
  }
  EndPaint(window_, &paint);
}

void Win32Presenter::toggleFullScreen() {
  if (!fullScreen_) {
    // Style and rectangle are saved before either changes, as the way back depends on them.
    windowedStyle_ = GetWindowLongPtrW(window_, GWL_STYLE);
    GetWindowRect(window_, &windowedRect_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& b = monitor.rcMonitor;
    SetWindowLongPtrW(window_, GWL_STYLE, borderlessStyle(windowedStyle_));
    // SWP_FRAMECHANGED makes the new style take effect on the frame.
    SetWindowPos(window_, HWND_TOP, b.left, b.top, b.right - b.left, b.bottom - b.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    fullScreen_ = true;
  } else {
    SetWindowLongPtrW(window_, GWL_STYLE, windowedStyle_);
    const RECT& r = windowedRect_;
    SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER | SWP_NOZORDER);
    fullScreen_ = false;
  }
  resized();
}

// Static and given the window, because this message already arrives inside CreateWindowExW, before
// window_ is set.
void Win32Presenter::limitSize(HWND window, MINMAXINFO& limits) {
  limits.ptMinTrackSize = minimumTrackSize(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)));
}

void Win32Presenter::savePicture(const DisplayMemory& display, std::int64_t nowNanos) {
  // Brings the frame up to date with the display before it is saved.
  presentIfChanged(display, nowNanos);
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &seconds);
  const ScreenshotOutcome outcome = saveScreenshot(picture_.frame(), picturesFolder(processEnvironment), local);
  if (outcome.saved) {
    showTitleNote("picture saved as " + outcome.path, nowNanos);
  } else {
    const std::string note = "the picture was not saved: " + outcome.path + ": " + outcome.reason;
    std::cerr << narrowName(title_) << ": " << note << "\n";
    showTitleNote(note, nowNanos);
  }
}

void Win32Presenter::showTitleNote(const std::string& note, std::int64_t nowNanos) {
  SetWindowTextW(window_, (title_ + L" - " + wideName(note)).c_str());
  // A note shown at 10 s goes at the first present from 14 s on; a newer note replaces it and
  // starts the time again.
  titleNoteUntil_ = nowNanos + kTitleNoteNanos;
}

}  // namespace attractor::machine
