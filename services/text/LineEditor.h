#pragma once
// The line editing of number entry: Enter ends the line, Backspace and
// cursor-left rub out the last character, Escape the whole line, every
// other key is kept and echoed as its glyph, up to 255 characters.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "services/text/KeyQueue.h"
#include "services/text/TextScreen.h"

namespace attractor::services {

enum class LineEdit : std::uint8_t {
  finish,    // the line is done
  eraseOne,  // rub out the last character typed
  eraseAll,  // rub out the whole line
  append,    // keep the key's character and echo it
  ignore,    // nothing changes
};

// The edit one key press makes to a line of `length` characters so far.
LineEdit lineEditFor(QueuedKey key, std::size_t length);

class LineEditor {
 public:
  static constexpr std::size_t kLineLength = 255;

  // waitForKey blocks until a key press is taken from the queue (it may
  // end the program instead).
  LineEditor(TextScreen& text, std::function<QueuedKey()> waitForKey);

  // Reads one line from the cursor on; the line stays valid until the next call.
  std::string_view readLine();

 private:
  void eraseLast();

  TextScreen& text_;
  std::function<QueuedKey()> waitForKey_;
  std::string line_;  // its room is taken once, at the start
};

}  // namespace attractor::services
