#pragma once
// The compressed data of one GIF image: its pixels in the variable-length
// LZW codes a GIF decoder reads, cut into sub-blocks of at most 255 bytes.
// The codes are chosen as giflib's encoder chooses them (a clear code
// first, the code size raised after the code that fills it, a clear code
// once the table holds 4095 codes), so the recording's bytes are the same.
// A frame is mostly long runs of one value (the unchanged pixels): the
// codes of each string followed by one value repeated 1, 2, 3... times are
// kept in order (a chain), so that a run is passed in a step for each code
// it gives out, not one a pixel, whatever string it follows.
#include <cstdint>
#include <vector>

namespace attractor::sim {

class GifLzw {
 public:
  // Pixels of 0 .. 2^minCodeSize - 1; minCodeSize 2..8.
  explicit GifLzw(int minCodeSize);

  // A new image: the codes so far are dropped.
  void start();
  void put(const std::uint8_t* pixels, int count);
  // The same as `count` pixels of `pixel` put.
  void putRun(std::uint8_t pixel, int count);
  // Ends the image. The data, without the code size before it and without
  // the empty sub-block after it: each sub-block its length, then its bytes.
  const std::vector<std::uint8_t>& finish();

 private:
  static constexpr int kMostCodes = 4095;  // then the table starts again
  static constexpr int kNone = -1;

  void output(int code);
  void resetTable();
  // The string of prefix_ and then pixel is new: prefix_ goes out, and the
  // string takes the next code.
  void addString(int pixel);
  // One pixel on: prefix_ becomes the code of prefix_ and pixel, or, when
  // that string is new, pixel alone.
  void step(int pixel);
  // Where the run of the pixel before `from` ends, at `count` at most.
  static int runEnd(const std::uint8_t* pixels, int from, int count);
  // `count` pixels of `pixel` follow prefix_ (which is set).
  void passRun(int pixel, int count);

  int minCodeSize_;
  int clearCode_;
  int endCode_;
  int rootCodes_;  // a row of the table: one entry for each pixel value
  // table_[prefix * rootCodes_ + pixel]: the code of that string, 0 for none.
  std::vector<std::uint16_t> table_;
  // Of each code after the roots: the pixel its string ends with, the chain
  // it is in (the codes of one shorter string followed by that pixel
  // repeated), and its place in the chain counted from 1. A root code's
  // pixel is kNone: it starts chains but is in none.
  std::vector<int> lastPixel_;
  std::vector<int> chainOf_;
  std::vector<int> depth_;
  std::vector<std::vector<std::uint16_t>> chains_;
  int chainCount_ = 0;
  int nextCode_ = 0;
  int codeBits_ = 0;
  int codeLimit_ = 0;  // 2^codeBits_
  int prefix_ = kNone;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
  std::vector<std::uint8_t> bytes_;   // the codes packed, lowest bits first
  std::vector<std::uint8_t> blocks_;  // the same in sub-blocks
};

}  // namespace attractor::sim
