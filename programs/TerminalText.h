#pragma once
// Text from a script, the command line or the environment, made safe to
// show on a terminal: printable ASCII as it is, every other byte as \xNN,
// so no escape sequence or control byte reaches the terminal.
#include <string>
#include <string_view>

namespace attractor {

inline std::string terminalSafe(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace attractor
