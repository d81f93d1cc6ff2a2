#pragma once
// The window's picture, on the main thread: the frame rendered from display
// memory and scaled "sharp bilinear" into the largest 4:3 box of the window,
// through the renderer (a graphics processor scales it) or, when the
// renderer would draw on the processor anyway, by SharpScaler straight into
// the window's own surface.
// It re-renders only when display memory or the blink phase changed, and
// scales a frame of another size (a change of mode) whole.
#include <memory>
#include <string>
#include <vector>

#include "machine/display/DisplayMemory.h"
#include "machine/display/FrameRenderer.h"
#include "machine/display/FrameTracker.h"
#include "machine/display/ScaleImage.h"
#include "machine/display/WindowSize.h"
#include "machine/sdl/Drawing.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

namespace attractor::machine {

class SdlPresenter {
 public:
  // Opens the window; nullptr with a reason when there is none to open.
  static std::unique_ptr<SdlPresenter> open(const std::string& title, Drawing drawing, std::string& error);
  ~SdlPresenter();
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  [[nodiscard]] int refreshHz() const { return refreshHz_; }
  [[nodiscard]] SDL_Window* window() const { return window_; }
  // Shows the display as it is now, if anything visible changed.
  void presentIfChanged(const DisplayMemory& display, std::int64_t nowNanos);
  // The window was exposed or resized: the next present draws in any case.
  void invalidate() {
    tracker_.invalidate();
    wholeFrameDue_ = true;
  }
  // Alt+Enter: full screen and back, drawn at once for the real size.
  void toggleFullScreen();
  // The window took a new size (from the user, the window manager or the
  // program itself).
  void resized(int width, int height);
  // The pointer hides while keys are typed and in full screen, and shows
  // again when the mouse moves in a window.
  void keysTyped();
  void pointerMoved();
  // Print Screen: the picture as it is now, at its own size, into the
  // user's pictures folder; the title says where, or why not, for a while.
  void savePicture(const DisplayMemory& display, std::int64_t nowNanos);

 private:
  SdlPresenter() = default;
  [[nodiscard]] bool fullScreen() const;
  void presentWithRenderer(bool graphics);

  void presentOnSurface();
  void showTitleNote(const std::string& note, std::int64_t nowNanos);

  // A note in the title (a picture saved, or not) stays this long.
  static constexpr std::int64_t kTitleNoteNanos = 4'000'000'000;
  std::string title_;
  std::int64_t titleNoteUntil_ = -1;  // machine time; -1 while the title is plain

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* textTexture_ = nullptr;
  SDL_Texture* planeTexture_ = nullptr;
  SDL_Texture* enlarged_ = nullptr;  // the whole-factor stage of the scaling
  int enlargedWidth_ = 0;
  int enlargedHeight_ = 0;
  int windowedWidth_ = 0;  // the window's size and place before full screen
  int windowedHeight_ = 0;
  int windowedX_ = 0;
  int windowedY_ = 0;
  bool desktopAnswersFullScreen_ = true;
  bool borderlessFullScreen_ = false;  // full screen made by the window itself
  int refreshHz_ = 60;
  FrameTracker tracker_;
  bool drawOnSurface_ = false;  // no graphics processor: scale on the CPU
  SharpScaler scaler_;
  // The surface path scales and shows only what changed since the last
  // frame, as long as the window still holds that frame.
  const void* lastSurface_ = nullptr;
  int lastSurfaceWidth_ = 0;
  int lastSurfaceHeight_ = 0;
  bool wholeFrameDue_ = true;
  std::vector<SDL_Rect> changedRects_;
  std::vector<std::uint32_t> scaled_;  // for a surface of another pixel format
};

}  // namespace attractor::machine
