// The recording frame by frame against the screen: whatever changes between
// frames (cells, pixels, short lines, modes, the palette, the cursor and its
// blink, or nothing), the frames laid one on another are at each moment the
// screen rendered whole and enlarged, and each frame stores exactly the
// rectangle around what changed, the pixels in it that did not as
// transparent ones.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "machine/display/DisplayMemory.h"
#include "machine/display/FrameRenderer.h"
#include "machine/display/Palette.h"
#include "programs/sim/GifRecording.h"
#include "tests/support/RandomDisplayWrites.h"

namespace attractor::testing {
namespace {

namespace fs = std::filesystem;
using machine::DisplayMemory;
using sim::GifRecording;

constexpr int kWidth = GifRecording::kWidth;
constexpr int kHeight = GifRecording::kHeight;

// The screen at `nowNanos` rendered whole and enlarged as the recording
// does, in colour numbers.
std::vector<std::uint8_t> screenAt(const DisplayMemory& display, std::int64_t nowNanos) {
  machine::DisplaySnapshot snapshot;
  display.snapshot(snapshot, true);
  machine::Image frame;
  machine::renderFrame(snapshot, machine::blinkPhaseAt(nowNanos), frame);
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(kWidth * kHeight));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Samples the source pixel under the middle of each enlarged one, in integers: (2x + 1) / 2
      // is that middle. Were the frame 320 wide and the recording 720, x = 0 would give 320 / 1440
      // = 0 and x = 719 would give 460480 / 1440 = 319, so the index stays inside the frame.
      const int sx = (2 * x + 1) * frame.width / (2 * kWidth);
      const int sy = (2 * y + 1) * frame.height / (2 * kHeight);
      const std::uint32_t rgb = frame.pixels[static_cast<std::size_t>(sy * frame.width + sx)];
      // The search runs on after a match, so of two equal palette entries the later number is
      // taken; a colour not in the palette would leave the 0 the screen was filled with.
      for (std::size_t n = 0; n < machine::kStandardPalette.size(); ++n) {
        const machine::Rgb c = machine::kStandardPalette[n];
        if (((static_cast<std::uint32_t>(c.red) << 16) | (static_cast<std::uint32_t>(c.green) << 8) | c.blue) == rgb) {
          screen[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(n);
        }
      }
    }
  }
  return screen;
}

// The defaults are the answer for two equal screens: an image of one pixel at the top left.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 1;
  int height = 1;
};

// Around the pixels that differ; one pixel at the corner when none does.
Rect changedRect(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& now) {
  // The bounds start inside out, so the first differing pixel sets all four, and a right edge
  // still at -1 means that none differed.
  int left = kWidth;
  int right = -1;
  int top = kHeight;
  int bottom = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto i = static_cast<std::size_t>(y * kWidth + x);
      if (before[i] != now[i]) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        // Rows are visited downwards, so the latest one is the lowest and needs no max.
        bottom = y;
      }
    }
  }
  // Both edges are inside the rectangle, hence the + 1: a lone change at x = 5 gives 5 - 5 + 1 =
  // 1.
  return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

TEST(GifRecording, EachFrameIsTheScreenAndStoresExactlyWhatChanged) {
  const fs::path file = fs::temp_directory_path() / ("gif-recording-" + std::to_string(::getpid()) + ".gif");
  // A fixed seed, and a plain remainder instead of a library distribution, give the same draws
  // with each standard library.
  std::mt19937 random(20270102);
  auto draw = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  DisplayMemory display;
  GifRecording recording;
  std::string reason;
  ASSERT_TRUE(recording.open(file.string(), 10, reason)) << reason;
  std::vector<std::vector<std::uint8_t>> screens;
  std::int64_t now = 0;
  for (int frame = 0; frame < 48; ++frame) {
    // From the second frame on 0 to 4 writes are made; with 0, only the passing time can change
    // the picture.
    const int writes = frame == 0 ? 0 : draw(5);
    for (int i = 0; i < writes; ++i) {
      writeAtRandom(display, random);
    }
    // The recording and the reference must get the same display and the same moment, or their
    // blink phases could differ.
    recording.addFrame(display, now);
    screens.push_back(screenAt(display, now));
    now += 100'000'000;
  }
  ASSERT_TRUE(recording.close(reason)) << reason;

  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.string().c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  // A frame in which nothing changed must still have its own image.
  ASSERT_EQ(gif->ImageCount, static_cast<int>(screens.size()));
  const ColorMapObject* colours = gif->SColorMap;
  // The first image covers the whole screen with no transparent pixel, so these zeros are all
  // overwritten before the first comparison.
  std::vector<std::uint8_t> shown(static_cast<std::size_t>(kWidth * kHeight));
  for (int f = 0; f < gif->ImageCount; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const SavedImage& image = gif->SavedImages[f];
    const GifImageDesc& d = image.ImageDesc;
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, f, &control), GIF_OK);
    const Rect expected = f == 0 ? Rect{0, 0, kWidth, kHeight} : changedRect(screens[f - 1], screens[f]);
    ASSERT_EQ(d.Left, expected.left);
    ASSERT_EQ(d.Top, expected.top);
    ASSERT_EQ(d.Width, expected.width);
    ASSERT_EQ(d.Height, expected.height);
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const auto at = static_cast<std::size_t>((d.Top + y) * kWidth + d.Left + x);
        const int number = image.RasterBits[y * d.Width + x];
        const bool unchanged = f > 0 && screens[f - 1][at] == screens[f][at];
        // Checked both ways: a changed pixel must not be transparent, and an unchanged one must
        // be, as the single pixel of an unchanged frame is.
        ASSERT_EQ(number == control.TransparentColor, unchanged) << x << "," << y;
        if (!unchanged) {
          // Compared by colour, not by number, so the file's colour table may be ordered otherwise
          // than the standard palette.
          const GifColorType c = colours->Colors[number];
          const machine::Rgb want = machine::kStandardPalette[screens[f][at]];
          ASSERT_TRUE(c.Red == want.red && c.Green == want.green && c.Blue == want.blue) << x << "," << y;
          shown[at] = screens[f][at];
        }
      }
    }
    // Pixels skipped as transparent keep what earlier frames left here, so a mistake would carry
    // on into later frames.
    ASSERT_TRUE(shown == screens[f]);
  }
  DGifCloseFile(gif, &error);
  fs::remove(file);
}

}  // namespace
}  // namespace attractor::testing
