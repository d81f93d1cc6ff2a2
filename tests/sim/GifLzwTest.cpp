// The recording's own LZW coder against giflib's: the same pixels give the
// same image data, byte for byte, and giflib's decoder reads them back, for
// runs short and long, noise that fills the code table again and again,
// and the mixture of long unchanged runs and single points a run's frame
// is; the pixels given row by row, or with the unchanged runs as runs.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "programs/sim/GifLzw.h"

namespace attractor::testing {
namespace {

constexpr int kCodeSize = 5;

int toString(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  return length;
}

struct Reader {
  const std::string* bytes;
  std::size_t at = 0;
};

int fromString(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(length), reader->bytes->size() - reader->at);
  std::memcpy(out, reader->bytes->data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

// Who codes the pixels: giflib, or ours given each row whole, or ours given
// the runs of 16 (the unchanged pixels) as runs, the rest as pieces.
enum class Coder { giflib, oursByRows, oursByRuns };

void putInRuns(sim::GifLzw& lzw, const std::uint8_t* row, int width) {
  int at = 0;
  while (at < width) {
    int end = at + 1;
    while (end < width && (row[end] == 16) == (row[at] == 16)) {
      ++end;
    }
    if (row[at] == 16) {
      lzw.putRun(16, end - at);
    } else {
      lzw.put(row + at, end - at);
    }
    at = end;
  }
}

// A one-image GIF of width x height; the data by giflib's coder, or by ours.
std::string encode(const std::vector<std::uint8_t>& pixels, int width, Coder coder) {
  std::string out;
  int status = 0;
  GifFileType* gif = EGifOpen(&out, &toString, &status);
  std::array<GifColorType, 32> colours{};
  ColorMapObject* map = GifMakeMapObject(32, colours.data());
  const int height = static_cast<int>(pixels.size()) / width;
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 5, 0, map), GIF_OK);
  GifFreeMapObject(map);
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
  if (coder != Coder::giflib) {
    sim::GifLzw lzw(kCodeSize);
    lzw.start();
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
      if (coder == Coder::oursByRuns) {
        putInRuns(lzw, row, width);
      } else {
        lzw.put(row, width);
      }
    }
    const std::vector<std::uint8_t>& data = lzw.finish();
    for (std::size_t at = 0; at < data.size(); at += static_cast<std::size_t>(data[at]) + 1) {
      EXPECT_EQ(EGifPutCodeNext(gif, data.data() + at), GIF_OK);
    }
    EXPECT_EQ(EGifPutCodeNext(gif, nullptr), GIF_OK);
  } else {
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
      std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * width, width, line.begin());
      EXPECT_EQ(EGifPutLine(gif, line.data(), width), GIF_OK);
    }
  }
  EXPECT_EQ(EGifCloseFile(gif, &status), GIF_OK);
  return out;
}

std::vector<std::uint8_t> decode(const std::string& bytes) {
  Reader reader{&bytes};
  int status = 0;
  GifFileType* gif = DGifOpen(&reader, &fromString, &status);
  EXPECT_NE(gif, nullptr);
  std::vector<std::uint8_t> pixels;
  if (gif != nullptr) {
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    if (gif->ImageCount == 1) {
      const SavedImage& image = gif->SavedImages[0];
      pixels.assign(image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
    }
    DGifCloseFile(gif, &status);
  }
  return pixels;
}

TEST(GifLzw, CodesAsGiflibDoesAndDecodesToThePixels) {
  std::mt19937 random(7);
  const auto noise = [&](int count, int values) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(count));
    for (auto& p : pixels) {
      p = static_cast<std::uint8_t>(random() % static_cast<unsigned>(values));
    }
    return pixels;
  };
  // Long unchanged runs (16) with a point of a colour here and there.
  const auto frameLike = [&](int count, int pointsIn) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(count), 16);
    for (auto& p : pixels) {
      if (random() % static_cast<unsigned>(pointsIn) == 0) {
        p = static_cast<std::uint8_t>(9 + random() % 7);
      }
    }
    return pixels;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> pixels;
    int width;
  };
  const Case cases[] = {
      {"one pixel", {3}, 1},
      {"two alike", {16, 16}, 2},
      {"a run of 300,000", std::vector<std::uint8_t>(300'000, 16), 600},
      {"a run of each value",
       [] {
         std::vector<std::uint8_t> p;
         for (int v = 0; v < 32; ++v)
           p.insert(p.end(), static_cast<std::size_t>(100 + v * 37), static_cast<std::uint8_t>(v));
         return p;
       }(),
       1},
      {"noise filling the table again and again", noise(200'000, 17), 400},
      {"noise of all 32 values", noise(50'000, 32), 250},
      {"a frame's points in unchanged pixels", frameLike(720 * 540, 150), 720},
      {"dense points", frameLike(400 * 300, 3), 400},
      {"runs across rows", frameLike(7 * 9000, 40), 7},
      {"long runs of each value after points",
       [&] {
         // The same runs again and again after other strings, so that
         // their codes are known and the table fills.
         std::vector<std::uint8_t> p;
         for (int i = 0; i < 3000; ++i) {
           p.push_back(static_cast<std::uint8_t>(random() % 32));
           p.insert(p.end(), 1 + random() % 300, static_cast<std::uint8_t>(i % 3 == 0 ? 16 : random() % 32));
         }
         p.resize(p.size() / 500 * 500);
         return p;
       }(),
       500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string theirs = encode(c.pixels, c.width, Coder::giflib);
    for (const Coder coder : {Coder::oursByRows, Coder::oursByRuns}) {
      SCOPED_TRACE(coder == Coder::oursByRows ? "rows whole" : "runs of 16 as runs");
      const std::string ours = encode(c.pixels, c.width, coder);
      EXPECT_EQ(ours.size(), theirs.size());
      EXPECT_TRUE(ours == theirs);
      EXPECT_TRUE(decode(ours) == c.pixels);
    }
  }
}

// One coder for many images, as the recording uses it: each starts afresh.
TEST(GifLzw, EachImageStartsAfresh) {
  const std::vector<std::uint8_t> first(5000, 16);
  std::vector<std::uint8_t> second(5000, 16);
  second[2500] = 12;
  sim::GifLzw lzw(kCodeSize);
  const auto coded = [&](const std::vector<std::uint8_t>& pixels) {
    lzw.start();
    lzw.put(pixels.data(), static_cast<int>(pixels.size()));
    return lzw.finish();
  };
  const std::vector<std::uint8_t> alone = coded(second);
  static_cast<void>(coded(first));
  EXPECT_EQ(coded(second), alone);
}

}  // namespace
}  // namespace attractor::testing
