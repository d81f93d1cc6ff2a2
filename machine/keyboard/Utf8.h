#pragma once
// The first character of a UTF-8 text, as the hosts hand over what a key typed.
#include <cstddef>
#include <string_view>

namespace attractor::machine {

struct Utf8Character {
  char32_t character = 0;  // 0 for an empty or broken text
  std::size_t length = 0;  // its bytes
};

constexpr Utf8Character firstUtf8Character(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
  if (length == 0 || utf8.size() < length) {
    return {};
  }
  if (length == 1) {
    return {lead, 1};
  }
  char32_t c = lead & (0x7FU >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(utf8[i]);
    if ((next & 0xC0) != 0x80) {
      return {};
    }
    c = (c << 6) | (next & 0x3FU);
  }
  return {c, length};
}

}  // namespace attractor::machine
