#include "programs/sim/GifRecording.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "machine/display/Palette.h"

namespace attractor::sim {

namespace {

constexpr std::uint32_t packed(machine::Rgb c) {
  return (static_cast<std::uint32_t>(c.red) << 16) | (static_cast<std::uint32_t>(c.green) << 8) | c.blue;
}

// The colour numbers of rendered pixels, looked up by the top two bits of
// each channel: the sixteen colours' channels are each 0, 85, 170 or 255.
constexpr std::size_t colourSlot(std::uint32_t rgb) {
  return ((rgb >> 18) & 0x30U) | ((rgb >> 12) & 0x0CU) | ((rgb >> 6) & 0x03U);
}

constexpr std::array<std::uint8_t, 64> kColourNumbers = [] {
  std::array<std::uint8_t, 64> numbers{};
  for (std::size_t i = 0; i < machine::kStandardPalette.size(); ++i) {
    numbers[colourSlot(packed(machine::kStandardPalette[i]))] = static_cast<std::uint8_t>(i);
  }
  return numbers;
}();

static_assert([] {
  for (std::size_t i = 0; i < machine::kStandardPalette.size(); ++i) {
    if (kColourNumbers[colourSlot(packed(machine::kStandardPalette[i]))] != i) {
      return false;
    }
  }
  return true;
}());

// The colour number of a rendered pixel: every pixel is one of the sixteen
// (any other colour would be number 0).
std::uint8_t colourNumber(std::uint32_t rgb) {
  const std::uint8_t number = kColourNumbers[colourSlot(rgb)];
  return packed(machine::kStandardPalette[number]) == rgb ? number : 0;
}

int writeBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<machine::ReplacedFile*>(gif->UserData)
      ->write(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
  return length;
}

}  // namespace

bool GifRecording::open(const std::string& path, int framesPerSecond, std::string& reason) {
  framesPerSecond_ = framesPerSecond;
  if (!file_.open(path)) {
    reason = file_.reason();
    return false;
  }
  // giflib hands its bytes to the replaced file; a failed write shows at
  // the commit.
  int status = 0;
  gif_ = EGifOpen(&file_, &writeBytes, &status);
  if (gif_ == nullptr) {
    file_.abandon();
    reason = GifErrorString(status);
    return false;
  }
  // The sixteen colours, and one more number that marks a pixel as
  // unchanged (transparent over the frame before): long runs of it cost
  // next to nothing.
  std::array<GifColorType, 32> colours{};
  for (std::size_t i = 0; i < machine::kStandardPalette.size(); ++i) {
    colours[i] = GifColorType{machine::kStandardPalette[i].red, machine::kStandardPalette[i].green,
                              machine::kStandardPalette[i].blue};
  }
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  EGifSetGifVersion(gif_, true);
  failed_ = EGifPutScreenDesc(gif_, kWidth, kHeight, 5, 0, map) == GIF_ERROR;
  GifFreeMapObject(map);
  // Played in a loop.
  static constexpr char kLoop[] = "NETSCAPE2.0";
  static constexpr std::array<GifByteType, 3> kForever = {1, 0, 0};
  failed_ |= EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
             EGifPutExtensionBlock(gif_, 11, kLoop) == GIF_ERROR ||
             EGifPutExtensionBlock(gif_, 3, kForever.data()) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR;
  current_.assign(static_cast<std::size_t>(kWidth * kHeight), 0);
  stored_.assign(current_.size(), kUnchanged);
  tracker_.invalidate();
  return true;
}

GifRecording::~GifRecording() {
  if (gif_ != nullptr) {
    int status = 0;
    EGifCloseFile(gif_, &status);
  }
}

void GifRecording::addFrame(const machine::DisplayMemory& display, std::int64_t nowNanos) {
  const bool changed = tracker_.update(display, nowNanos);
  const machine::Image& frame = tracker_.frame();
  // Whole pixels: every column and row of the screen at least once.
  if (frame.width != sourceWidth_ || frame.height != sourceHeight_) {
    sourceWidth_ = frame.width;
    sourceHeight_ = frame.height;
    sourceRows_.resize(kHeight);
    sourceColumns_.resize(kWidth);
    for (int y = 0; y < kHeight; ++y) {
      sourceRows_[static_cast<std::size_t>(y)] = (2 * y + 1) * frame.height / (2 * kHeight);
    }
    for (int x = 0; x < kWidth; ++x) {
      sourceColumns_[static_cast<std::size_t>(x)] = (2 * x + 1) * frame.width / (2 * kWidth);
    }
    firstColumns_.resize(static_cast<std::size_t>(frame.width) + 1);
    for (int column = 0; column <= frame.width; ++column) {
      firstColumns_[static_cast<std::size_t>(column)] = static_cast<int>(
          std::lower_bound(sourceColumns_.begin(), sourceColumns_.end(), column) - sourceColumns_.begin());
    }
  }
  // Where the pixels differ from the frame before (all of the first), row
  // by row, and the rectangle around that; one pixel when nothing did,
  // since every frame keeps its place in time.
  std::fill(changedFrom_.begin(), changedFrom_.end(), kWidth);
  std::fill(changedTo_.begin(), changedTo_.end(), -1);
  if (changed) {  // always for the first, as the tracker was invalidated
    // The frame's rows in order, each taken by one or two of the recording's.
    const std::vector<machine::PixelRun>& runs = tracker_.changedRuns();
    auto rowRuns = runs.begin();
    for (int y = 0; y < kHeight; ++y) {
      const int source = sourceRows_[static_cast<std::size_t>(y)];
      while (rowRuns != runs.end() && rowRuns->y < source) {
        ++rowRuns;
      }
      for (auto run = rowRuns; run != runs.end() && run->y == source; ++run) {
        resample(y, run->from, run->to);
      }
    }
  }
  int left = kWidth;
  int right = -1;
  int top = kHeight;
  int bottom = -1;
  for (int y = 0; y < kHeight; ++y) {
    if (changedTo_[static_cast<std::size_t>(y)] >= 0) {
      left = std::min(left, changedFrom_[static_cast<std::size_t>(y)]);
      right = std::max(right, changedTo_[static_cast<std::size_t>(y)]);
      top = std::min(top, y);
      bottom = y;
    }
  }
  if (frames_ == 0) {
    left = top = 0;
    right = kWidth - 1;
    bottom = kHeight - 1;
  }
  if (right < 0) {
    left = right = top = bottom = 0;
  }
  writeFrame(left, top, right - left + 1, bottom - top + 1);
  // Every pixel unchanged again for the next frame.
  for (int y = top; y <= bottom; ++y) {
    const int from = changedFrom_[static_cast<std::size_t>(y)];
    const int to = changedTo_[static_cast<std::size_t>(y)];
    if (to >= from) {
      std::fill_n(stored_.begin() + static_cast<std::ptrdiff_t>(y) * kWidth + from, to - from + 1, kUnchanged);
    }
  }
}

void GifRecording::resample(int y, int from, int to) {
  const machine::Image& frame = tracker_.frame();
  // The recording's columns that take their pixels from inside the run.
  const int x0 = firstColumns_[static_cast<std::size_t>(from)];
  const int x1 = firstColumns_[static_cast<std::size_t>(to)];
  const std::uint32_t* in =
      frame.pixels.data() + static_cast<std::ptrdiff_t>(sourceRows_[static_cast<std::size_t>(y)]) * frame.width;
  const auto row = static_cast<std::ptrdiff_t>(y) * kWidth;
  std::uint8_t* shown = current_.data() + row;
  std::uint8_t* stored = stored_.data() + row;
  int first = x1;
  int last = -1;
  for (int x = x0; x < x1; ++x) {
    const std::uint8_t number = colourNumber(in[sourceColumns_[static_cast<std::size_t>(x)]]);
    if (number != shown[x]) {
      shown[x] = number;
      stored[x] = number;
      first = std::min(first, x);
      last = x;
    }
  }
  if (last >= 0) {
    const auto at = static_cast<std::size_t>(y);
    changedFrom_[at] = std::min(changedFrom_[at], first);
    changedTo_[at] = std::max(changedTo_[at], last);
  }
}

void GifRecording::writeFrame(int left, int top, int width, int height) {
  if (gif_ == nullptr) {
    return;
  }
  // Delays in hundredths that add up to the frames' true times.
  const auto delay = static_cast<int>(std::lround((frames_ + 1) * 100.0 / framesPerSecond_) -
                                      std::lround(frames_ * 100.0 / framesPerSecond_));
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = delay;
  control.TransparentColor = frames_ == 0 ? NO_TRANSPARENT_COLOR : kUnchanged;
  std::array<GifByteType, 4> extension{};
  EGifGCBToExtension(&control, extension.data());
  failed_ |= EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension.data()) == GIF_ERROR;
  failed_ |= EGifPutImageDesc(gif_, left, top, width, height, false, nullptr) == GIF_ERROR;
  lzw_.start();
  for (int y = top; y < top + height; ++y) {
    const auto row = static_cast<std::ptrdiff_t>(y) * kWidth;
    if (frames_ == 0) {
      lzw_.put(current_.data() + row + left, width);
      continue;
    }
    // Unchanged pixels outside the span that changed, without looking.
    const int from = changedFrom_[static_cast<std::size_t>(y)];
    const int to = changedTo_[static_cast<std::size_t>(y)];
    if (to < from) {
      lzw_.putRun(kUnchanged, width);
      continue;
    }
    const int count = to - from + 1;
    lzw_.putRun(kUnchanged, from - left);
    lzw_.put(stored_.data() + row + from, count);
    lzw_.putRun(kUnchanged, left + width - 1 - to);
  }
  // The compressed data in its sub-blocks, then the empty one that ends it
  // (giflib has written the code size with the image's description).
  const std::vector<std::uint8_t>& data = lzw_.finish();
  for (std::size_t at = 0; at < data.size(); at += static_cast<std::size_t>(data[at]) + 1) {
    failed_ |= EGifPutCodeNext(gif_, data.data() + at) == GIF_ERROR;
  }
  failed_ |= EGifPutCodeNext(gif_, nullptr) == GIF_ERROR;
  ++frames_;
}

bool GifRecording::close(std::string& reason) {
  if (gif_ != nullptr) {
    int status = 0;
    failed_ |= EGifCloseFile(gif_, &status) == GIF_ERROR;
    gif_ = nullptr;
  }
  if (failed_) {
    file_.abandon();
    reason = "the recording could not be encoded";
    return false;
  }
  if (!file_.commit()) {
    reason = file_.reason();
    return false;
  }
  return true;
}

}  // namespace attractor::sim
