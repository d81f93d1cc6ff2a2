// The window's picture in memory of its client area's size: the frame
// scaled whole into the largest 4:3 box (one to one at the plane's own
// size), then only what changed, which must leave the same pixels as
// scaling the new frame whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/display/ClientPicture.h"
#include "machine/display/WindowSize.h"

namespace attractor::machine {
namespace {

// A moment when the text cursor is shown (it blinks every 8 frames of 1/70 s).
constexpr std::int64_t kNow = 0;

// A client area's pixels, filled with a colour the picture never has, so
// that a pixel left unwritten shows.
struct ClientArea {
  int width;
  int height;
  std::vector<std::uint32_t> pixels;
  ClientArea(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), 0xDEADBEU) {}
  PixelTarget target() { return PixelTarget{pixels.data(), width, width, height}; }
};

// What the client area must show: the display rendered whole and scaled
// whole into the area's box by a scaler of its own.
std::vector<std::uint32_t> expected(const DisplayMemory& display, int width, int height) {
  DisplaySnapshot snapshot;
  display.snapshot(snapshot, true);
  Image frame;
  renderFrame(snapshot, blinkPhaseAt(kNow), frame);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), 0xDEADBEU);
  const WindowBox box = largestFourByThree(width, height);
  SharpScaler().scale(frame, PixelTarget{pixels.data(), width, width, height}, box.x, box.y, box.width, box.height);
  return pixels;
}

void drawOrbitStrokes(DisplayMemory& display, int from, std::uint8_t colour) {
  for (int i = from; i < from + 200; ++i) {
    display.setPixel((i * 7) % kPlaneWidth, (i * 3) % kPlaneHeight, colour);
  }
}

DisplayMemory& graphicsDisplay(DisplayMemory& display) {
  display.setMode(DisplayMode::graphics);
  display.fillPixels(0);
  drawOrbitStrokes(display, 0, 14);
  return display;
}

TEST(ClientPicture, TheFirstFrameIsScaledWholeIntoTheClientAreasBox) {
  // The plane's own size (one to one), the first window, a wide and a tall
  // area (bars beside or above), the display of 1280 x 1024 in full screen.
  const WindowSize sizes[] = {{640, 480}, {720, 540}, {1000, 700}, {700, 1000}, {1280, 1024}};
  for (const WindowSize size : sizes) {
    DisplayMemory display;
    graphicsDisplay(display);
    ClientArea area(size.width, size.height);
    ClientPicture picture;
    picture.setTarget(area.target());
    EXPECT_FALSE(picture.drawn());
    const std::vector<PixelRect> written = picture.update(display, kNow);
    ASSERT_EQ(written.size(), 1U);
    EXPECT_EQ(written[0].x, 0);
    EXPECT_EQ(written[0].y, 0);
    EXPECT_EQ(written[0].w, size.width);
    EXPECT_EQ(written[0].h, size.height);
    EXPECT_TRUE(picture.drawn());
    EXPECT_EQ(area.pixels, expected(display, size.width, size.height)) << size.width << "x" << size.height;
  }
}

TEST(ClientPicture, AtThePlanesOwnSizeEveryPixelIsTheFramesPixel) {
  DisplayMemory display;
  graphicsDisplay(display);
  ClientArea area(kPlaneWidth, kPlaneHeight);
  ClientPicture picture;
  picture.setTarget(area.target());
  picture.update(display, kNow);
  EXPECT_EQ(area.pixels, picture.frame().pixels);
}

TEST(ClientPicture, WhatChangedIsScaledAgainToTheSamePixelsAsAWholeScaling) {
  struct Case {
    const char* what;
    WindowSize size;
    bool text;
  };
  const Case cases[] = {
      {"plane one to one", {640, 480}, false},
      {"plane enlarged", {1000, 700}, false},
      {"text at the first size", {720, 540}, true},
      {"text in full screen", {1280, 1024}, true},
  };
  for (const Case& c : cases) {
    DisplayMemory display;
    if (c.text) {
      display.setCursorVisible(false);
      display.setCell(0, TextCell{'A', 0x0E});
    } else {
      graphicsDisplay(display);
    }
    ClientArea area(c.size.width, c.size.height);
    ClientPicture picture;
    picture.setTarget(area.target());
    picture.update(display, kNow);
    // Nothing visible changed: nothing written.
    EXPECT_TRUE(picture.update(display, kNow).empty()) << c.what;
    if (c.text) {
      display.setCell(kTextColumns * 12 + 40, TextCell{'x', 0x0A});
      display.setCell(kTextCells - 1, TextCell{'z', 0x0C});
    } else {
      drawOrbitStrokes(display, 5000, 12);
    }
    const std::vector<PixelRect> written = picture.update(display, kNow);
    ASSERT_FALSE(written.empty()) << c.what;
    for (const PixelRect& r : written) {
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= c.size.width && r.y + r.h <= c.size.height)
          << c.what << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
      EXPECT_FALSE(r.x == 0 && r.y == 0 && r.w == c.size.width && r.h == c.size.height)
          << c.what << ": the whole area written again";
    }
    EXPECT_EQ(area.pixels, expected(display, c.size.width, c.size.height)) << c.what;
  }
}

TEST(ClientPicture, ANewClientAreaOrAChangeOfModeIsScaledWhole) {
  DisplayMemory display;
  display.setCursorVisible(false);
  display.setCell(0, TextCell{'A', 0x0E});
  ClientArea first(720, 540);
  ClientPicture picture;
  picture.setTarget(first.target());
  picture.update(display, kNow);
  // Resized, with nothing changed on the display: all of the new area.
  ClientArea larger(1440, 1080);
  picture.setTarget(larger.target());
  EXPECT_FALSE(picture.drawn());
  ASSERT_EQ(picture.update(display, kNow).size(), 1U);
  EXPECT_EQ(larger.pixels, expected(display, 1440, 1080));
  // Text to graphics: the plane whole, the bars beside it black.
  graphicsDisplay(display);
  const std::vector<PixelRect> written = picture.update(display, kNow);
  ASSERT_EQ(written.size(), 1U);
  EXPECT_EQ(written[0].w, 1440);
  EXPECT_EQ(larger.pixels, expected(display, 1440, 1080));
}

TEST(ClientPicture, WithoutPixelsNothingIsWritten) {
  DisplayMemory display;
  ClientPicture picture;
  EXPECT_TRUE(picture.update(display, kNow).empty());
  EXPECT_FALSE(picture.drawn());
  ClientArea area(640, 480);
  picture.setTarget(area.target());
  picture.update(display, kNow);
  // A minimised window's area, or a bitmap that could not be made.
  picture.setTarget(PixelTarget{nullptr, 0, 0, 0});
  EXPECT_FALSE(picture.drawn());
  EXPECT_TRUE(picture.update(display, kNow).empty());
}

}  // namespace
}  // namespace attractor::machine
