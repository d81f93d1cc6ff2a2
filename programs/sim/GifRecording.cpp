#include "programs/sim/GifRecording.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "machine/display/Palette.h"

namespace attractor::sim {

namespace {

std::uint32_t packed(machine::Rgb c) {
  return (static_cast<std::uint32_t>(c.red) << 16) | (static_cast<std::uint32_t>(c.green) << 8) | c.blue;
}

// The colour number of a rendered pixel: every pixel is one of the sixteen.
std::uint8_t colourNumber(std::uint32_t rgb) {
  for (std::size_t i = 0; i < machine::kStandardPalette.size(); ++i) {
    if (packed(machine::kStandardPalette[i]) == rgb) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return 0;
}

// out[x] is now[x], or kUnchanged where it equals before[x]: eight pixels
// at a time, each byte that is equal found without a branch.
void markUnchanged(const std::uint8_t* now, const std::uint8_t* before, int count, std::uint8_t* out) {
  constexpr std::uint64_t kLow7 = 0x7F7F'7F7F'7F7F'7F7FU;
  constexpr std::uint64_t kEach = 0x0101'0101'0101'0101U;
  const std::uint64_t unchanged = kEach * GifRecording::kUnchanged;
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, now + x, sizeof a);
    std::memcpy(&b, before + x, sizeof b);
    const std::uint64_t differ = a ^ b;
    // 0x80 in each byte that is zero, then the whole byte.
    const std::uint64_t zero = ~(((differ & kLow7) + kLow7) | differ | kLow7);
    const std::uint64_t same = (zero >> 7) * 0xFF;
    const std::uint64_t word = (a & ~same) | (unchanged & same);
    std::memcpy(out + x, &word, sizeof word);
  }
  for (; x < count; ++x) {
    out[x] = now[x] == before[x] ? GifRecording::kUnchanged : now[x];
  }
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
  previous_ = current_;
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
  }
  // The rectangle that changed (the whole picture first); one pixel when
  // nothing did, since every frame keeps its place in time.
  int left = kWidth;
  int right = -1;
  int top = kHeight;
  int bottom = -1;
  std::vector<machine::PixelRect> resampled;
  if (frames_ == 0 || tracker_.whole()) {
    resampled.push_back({0, 0, frame.width, frame.height});
  } else if (changed) {
    resampled = tracker_.changes();
  }
  for (const machine::PixelRect& rect : resampled) {
    resample(rect, left, right, top, bottom);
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
  // previous_ becomes this frame: only the rectangle that changed differs.
  if (right >= left) {
    for (int y = top; y <= bottom; ++y) {
      const auto row = static_cast<std::ptrdiff_t>(y) * kWidth;
      std::copy(current_.begin() + row + left, current_.begin() + row + right + 1, previous_.begin() + row + left);
    }
  }
}

void GifRecording::resample(const machine::PixelRect& changed, int& left, int& right, int& top, int& bottom) {
  const machine::Image& frame = tracker_.frame();
  // The recording's rows and columns that take their pixels from inside it.
  const auto rows = std::pair{std::lower_bound(sourceRows_.begin(), sourceRows_.end(), changed.y),
                              std::lower_bound(sourceRows_.begin(), sourceRows_.end(), changed.y + changed.h)};
  const auto columns = std::pair{std::lower_bound(sourceColumns_.begin(), sourceColumns_.end(), changed.x),
                                 std::lower_bound(sourceColumns_.begin(), sourceColumns_.end(), changed.x + changed.w)};
  const int x0 = static_cast<int>(columns.first - sourceColumns_.begin());
  const int x1 = static_cast<int>(columns.second - sourceColumns_.begin());
  for (auto rowAt = rows.first; rowAt != rows.second; ++rowAt) {
    const int y = static_cast<int>(rowAt - sourceRows_.begin());
    const std::uint32_t* in = frame.pixels.data() + static_cast<std::ptrdiff_t>(*rowAt) * frame.width;
    const auto row = static_cast<std::ptrdiff_t>(y) * kWidth;
    std::uint8_t* out = current_.data() + row;
    const std::uint8_t* before = previous_.data() + row;
    std::uint32_t lastRgb = in[sourceColumns_[static_cast<std::size_t>(x0 < x1 ? x0 : 0)]];
    std::uint8_t lastNumber = colourNumber(lastRgb);
    int first = x1;
    int last = -1;
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t rgb = in[sourceColumns_[static_cast<std::size_t>(x)]];
      if (rgb != lastRgb) {
        lastRgb = rgb;
        lastNumber = colourNumber(rgb);
      }
      out[x] = lastNumber;
      if (lastNumber != before[x]) {
        first = std::min(first, x);
        last = x;
      }
    }
    if (last >= 0) {
      left = std::min(left, first);
      right = std::max(right, last);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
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
  line_.resize(static_cast<std::size_t>(width));
  lzw_.start();
  const bool first = frames_ == 0;
  for (int y = top; y < top + height; ++y) {
    const auto row = static_cast<std::ptrdiff_t>(y) * kWidth + left;
    const std::uint8_t* now = current_.data() + row;
    const std::uint8_t* before = previous_.data() + row;
    std::uint8_t* out = line_.data();
    if (first) {
      std::copy_n(now, width, out);
    } else {
      markUnchanged(now, before, width, out);
    }
    lzw_.put(out, width);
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
