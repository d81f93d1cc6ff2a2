// libFuzzer target for the session reader: any text reads without a crash
// or a sanitizer report, and a text it takes as a session is taken again
// cut short anywhere (as a journal a crash leaves), with its input and
// late readings a prefix of the whole's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "machine/session/SessionReader.h"

namespace {

using attractor::machine::SessionForPlayback;

bool startsLike(const SessionForPlayback& cut, const SessionForPlayback& whole) {
  if (cut.inputs.size() > whole.inputs.size() || cut.lates.size() > whole.lates.size()) {
    return false;
  }
  for (std::size_t i = 0; i < cut.inputs.size(); ++i) {
    if (cut.inputs[i].atNanos != whole.inputs[i].atNanos ||
        cut.inputs[i].input.presses.size() != whole.inputs[i].input.presses.size()) {
      return false;
    }
  }
  for (std::size_t i = 0; i < cut.lates.size(); ++i) {
    if (cut.lates[i].atNanos != whole.lates[i].atNanos || cut.lates[i].lateNanos != whole.lates[i].lateNanos) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = attractor::machine::readSessionForPlayback(text);
  const auto* whole = std::get_if<SessionForPlayback>(&read);
  if (whole == nullptr) {
    return 0;
  }
  // Where the session line ends: any prefix past it is the session cut short.
  std::size_t sessionLineEnd = 0;
  for (const auto& line : attractor::machine::linesOf(text)) {
    sessionLineEnd += line.text.size() + 1;
    if (const auto words = attractor::machine::wordsOf(line.text); words && words->word == "session") {
      break;
    }
  }
  // Cut at three places that follow from the text itself.
  for (const std::size_t cut : {size / 2, size - size / 7, size > 0 ? size - 1 : 0}) {
    const auto again = attractor::machine::readSessionForPlayback(text.substr(0, cut));
    const auto* part = std::get_if<SessionForPlayback>(&again);
    if ((cut >= sessionLineEnd && part == nullptr) || (part != nullptr && !startsLike(*part, *whole))) {
      std::abort();
    }
  }
  return 0;
}
