#pragma once
// attractor-sim --gif: the session as an animated GIF through giflib, each
// frame's pixels compressed by the recording's own coder (GifLzw). Each
// frame is the picture a screenshot shows at that moment, text and graphics
// screens alike enlarged with whole pixels to one 4:3 size, in the sixteen
// colours; a frame stores only the rectangle that changed since the last,
// its unchanged pixels as transparent ones.
#include <cstdint>
#include <string>
#include <vector>

#include "machine/display/DisplayMemory.h"
#include "machine/display/FrameRenderer.h"
#include "machine/display/FrameTracker.h"
#include "machine/files/ReplacedFile.h"
#include "programs/sim/GifLzw.h"

struct GifFileType;

namespace attractor::sim {

class GifRecording {
 public:
  static constexpr int kWidth = 720;                // the text screen's width...
  static constexpr int kHeight = 540;               // ...at 4:3
  static constexpr int kMostFramesPerSecond = 100;  // GIF delays are in hundredths
  // The colour number of a pixel as in the frame before (transparent).
  static constexpr std::uint8_t kUnchanged = 16;

  GifRecording() = default;
  GifRecording(const GifRecording&) = delete;
  GifRecording& operator=(const GifRecording&) = delete;
  // False, with the reason, when the file cannot be written.
  bool open(const std::string& path, int framesPerSecond, std::string& reason);
  ~GifRecording();

  // The frame of display memory at machine time nowNanos (its blink
  // phase): only what changed since the last frame is rendered, resampled
  // and compared, row by row.
  void addFrame(const machine::DisplayMemory& display, std::int64_t nowNanos);
  // Ends the file and puts it in its place whole; false, with the reason,
  // when the writing failed (the old file then as it was).
  bool close(std::string& reason);
  [[nodiscard]] int frames() const { return frames_; }

 private:
  void writeFrame(int left, int top, int width, int height);
  // Resamples row y of the recording where it takes its pixels from
  // columns from .. to - 1 of the rendered frame into current_, puts the
  // pixels that changed into stored_ too, and widens the row's span of them.
  void resample(int y, int from, int to);

  machine::ReplacedFile file_;
  GifFileType* gif_ = nullptr;
  int framesPerSecond_ = 10;
  int frames_ = 0;
  bool failed_ = false;
  machine::FrameTracker tracker_;
  // Where each row and column of the recording takes its pixel from, for
  // the frame size they were made for.
  std::vector<int> sourceRows_;
  std::vector<int> sourceColumns_;
  // Of each column of the frame (and its width), the first of the
  // recording's that takes its pixel from there or further right.
  std::vector<int> firstColumns_;
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  std::vector<std::uint8_t> current_;  // colour numbers, kWidth x kHeight
  // The frame as stored: the colour numbers that changed in this frame,
  // kUnchanged everywhere else (again once it is written).
  std::vector<std::uint8_t> stored_;
  // Of each row, the first and last column that changed in this frame
  // (kWidth and -1 for none).
  std::vector<int> changedFrom_ = std::vector<int>(kHeight, kWidth);
  std::vector<int> changedTo_ = std::vector<int>(kHeight, -1);
  GifLzw lzw_{kColourBits};
  static constexpr int kColourBits = 5;  // the sixteen colours and kUnchanged, in a map of 32
};

}  // namespace attractor::sim
