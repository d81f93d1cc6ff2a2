/*
 * Turns pixel values into LZW codes packed lowest bit first, then cuts the bytes into
 * length-prefixed blocks. Call start, then put or putRun as often as needed, then finish. prefix_
 * holds the code of the string matched so far and carries over between calls, so a run may be
 * split across them. Lone pixels go through step and repeated ones through passRun; a new string
 * reaches addString, which writes prefix_ and records the string in the table and in its chain.
 */
#include "programs/sim/GifLzw.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace attractor::sim {

GifLzw::GifLzw(int minCodeSize)
    : minCodeSize_(minCodeSize),
      clearCode_(1 << minCodeSize),
      endCode_(clearCode_ + 1),
      rootCodes_(1 << minCodeSize),
      table_(static_cast<std::size_t>((kMostCodes + 1) * rootCodes_), 0),
      lastPixel_(static_cast<std::size_t>(kMostCodes + 1), kNone),
      chainOf_(static_cast<std::size_t>(kMostCodes + 1), 0),
      depth_(static_cast<std::size_t>(kMostCodes + 1), 0),
      chains_(static_cast<std::size_t>(kMostCodes + 1)) {}

// nextCode_ bounds the fill, so it may be set back only afterwards. lastPixel_, chainOf_ and
// depth_ keep old values harmlessly: prefix_ is a root or a code given out since the reset, and
// addString sets all three for such a code.
void GifLzw::resetTable() {
  // Only the rows of codes given out hold entries.
  std::fill(table_.begin(), table_.begin() + static_cast<std::ptrdiff_t>(nextCode_) * rootCodes_, 0);
  chainCount_ = 0;
  nextCode_ = endCode_ + 1;
  codeBits_ = minCodeSize_ + 1;
  codeLimit_ = 1 << codeBits_;
}

void GifLzw::start() {
  resetTable();
  prefix_ = kNone;
  bits_ = 0;
  bitCount_ = 0;
  bytes_.clear();
  // Written after the reset because output needs the starting width, 3 bits for minCodeSize 2.
  output(clearCode_);
}

void GifLzw::output(int code) {
  // At most 7 bits wait here and a code has at most 12, so 32 bits are enough.
  bits_ |= static_cast<std::uint32_t>(code) << bitCount_;
  bitCount_ += codeBits_;
  while (bitCount_ >= 8) {
    bytes_.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
    bits_ >>= 8;
    bitCount_ -= 8;
  }
  // The next code is one bit wider once the codes given out fill this width.
  if (nextCode_ >= codeLimit_ && code <= kMostCodes) {
    // With minCodeSize 2 the first free code is 6. Once 6 and 7 are given out nextCode_ is 8: the
    // next code still takes 3 bits, those after it 4.
    codeLimit_ = 1 << ++codeBits_;
  }
}

void GifLzw::addString(int pixel) {
  output(prefix_);
  if (nextCode_ >= kMostCodes) {
    // The clear code still needs the old width, so it precedes the reset. The new string is not
    // recorded; the caller goes on from pixel alone.
    output(clearCode_);
    resetTable();
    return;
  }
  const int code = nextCode_++;
  table_[static_cast<std::size_t>(prefix_ * rootCodes_ + pixel)] = static_cast<std::uint16_t>(code);
  // The string one pixel longer than the last of prefix_'s chain, or the
  // first of a new chain.
  const auto from = static_cast<std::size_t>(prefix_);
  int chain = chainOf_[from];
  if (lastPixel_[from] != pixel) {
    chain = chainCount_++;
    // Chain slots are used again after a reset and may still hold old codes.
    chains_[static_cast<std::size_t>(chain)].clear();
  }
  std::vector<std::uint16_t>& codes = chains_[static_cast<std::size_t>(chain)];
  codes.push_back(static_cast<std::uint16_t>(code));
  const auto at = static_cast<std::size_t>(code);
  lastPixel_[at] = pixel;
  chainOf_[at] = chain;
  depth_[at] = static_cast<int>(codes.size());
}

void GifLzw::step(int pixel) {
  const std::uint16_t entry = table_[static_cast<std::size_t>(prefix_ * rootCodes_ + pixel)];
  // 0 can mean "none" because it is a root code, and only codes above endCode_ are stored.
  if (entry != 0) {
    prefix_ = entry;
  } else {
    addString(pixel);
    prefix_ = pixel;
  }
}

void GifLzw::passRun(int pixel, int count) {
  while (count > 0) {
    const auto from = static_cast<std::size_t>(prefix_);
    if (lastPixel_[from] != pixel) {
      // One pixel on, into the chain of prefix_'s string and this pixel.
      step(pixel);
      --count;
      continue;
    }
    // The known repeats take the string on without a code given out.
    const std::vector<std::uint16_t>& codes = chains_[static_cast<std::size_t>(chainOf_[from])];
    const int depth = depth_[from];
    const int known = static_cast<int>(codes.size());
    if (depth + count <= known) {
      prefix_ = codes[static_cast<std::size_t>(depth + count - 1)];
      return;
    }
    // At depth 2 of 4 known codes, a count of 2 ends on the fourth code above; a count of 3 uses
    // two repeats here and leaves one for the new string.
    count -= known - depth;
    prefix_ = codes.back();
    // One more repeat is new.
    addString(pixel);
    prefix_ = pixel;
    --count;
  }
}

int GifLzw::runEnd(const std::uint8_t* pixels, int from, int count) {
  // Eight pixels at a time: the first byte that differs from the run's.
  const std::uint8_t pixel = pixels[from - 1];
  const std::uint64_t repeated = std::uint64_t{pixel} * 0x0101'0101'0101'0101U;
  int at = from;
  while (at + 8 <= count) {
    std::uint64_t word = 0;
    std::memcpy(&word, pixels + at, sizeof word);
    if (const std::uint64_t differ = word ^ repeated; differ != 0) {
      // The first pixel in memory is the lowest byte on little-endian systems and the highest on
      // others. A lowest differing bit of 25 gives byte 3.
      const int first =
          std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
      return at + first / 8;
    }
    at += 8;
  }
  while (at < count && pixels[at] == pixel) {
    ++at;
  }
  return at;
}

void GifLzw::put(const std::uint8_t* pixels, int count) {
  int i = 0;
  if (prefix_ == kNone && count > 0) {
    prefix_ = pixels[i++];
  }
  while (i < count) {
    const int pixel = pixels[i];
    if (i + 1 < count && pixels[i + 1] == pixel) {
      const int end = runEnd(pixels, i + 1, count);
      // The run counts from i itself, which prefix_ does not yet include.
      passRun(pixel, end - i);
      i = end;
      continue;
    }
    step(pixel);
    ++i;
  }
}

void GifLzw::putRun(std::uint8_t pixel, int count) {
  if (count > 0 && prefix_ == kNone) {
    prefix_ = pixel;
    --count;
  }
  if (count > 0) {
    passRun(pixel, count);
  }
}

const std::vector<std::uint8_t>& GifLzw::finish() {
  if (prefix_ != kNone) {
    output(prefix_);
  }
  output(endCode_);
  if (bitCount_ > 0) {
    // The last byte's unused high bits are zero.
    bytes_.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
  }
  blocks_.clear();
  for (std::size_t at = 0; at < bytes_.size(); at += 255) {
    // 600 bytes become blocks of 255, 255 and 90.
    const std::size_t length = std::min<std::size_t>(255, bytes_.size() - at);
    blocks_.push_back(static_cast<std::uint8_t>(length));
    blocks_.insert(blocks_.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  return blocks_;
}

}  // namespace attractor::sim
