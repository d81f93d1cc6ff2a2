/*
 * Reads one line of typed input, echoing it on the screen. readLine blocks for a key, lineEditFor
 * picks the edit from that key and the current length alone, and the loop applies it to line_ and
 * the screen together. Enter returns a view of line_ and is not stored itself.
 */
#include "services/text/LineEditor.h"

namespace attractor::services {

namespace {
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kScanCursorLeft = 75;
}  // namespace

LineEdit lineEditFor(QueuedKey key, std::size_t length) {
  if (key.charCode == kEnter) {
    return LineEdit::finish;
  }
  // Scan code 75 erases only when the character code is 0; a press with that scan code that types
  // a character is appended.
  if (key.charCode == kBackspace || (key.charCode == 0 && key.scanCode == kScanCursorLeft)) {
    return length > 0 ? LineEdit::eraseOne : LineEdit::ignore;
  }
  if (key.charCode == kEscape) {
    return length > 0 ? LineEdit::eraseAll : LineEdit::ignore;
  }
  // Every other key, code 0 included, is a character of the line.
  return length < LineEditor::kLineLength ? LineEdit::append : LineEdit::ignore;
}

LineEditor::LineEditor(TextScreen& text, std::function<QueuedKey()> waitForKey)
    : text_(text), waitForKey_(std::move(waitForKey)) {
  line_.reserve(kLineLength);
}

void LineEditor::eraseLast() {
  // At row 1, column 1 there is no cell to step back to: the character stays.
  if (!text_.stepBack()) {
    return;
  }
  line_.pop_back();
  text_.putCode(' ');
}

std::string_view LineEditor::readLine() {
  line_.clear();
  for (;;) {
    const QueuedKey key = waitForKey_();
    switch (lineEditFor(key, line_.size())) {
      case LineEdit::finish:
        return line_;
      case LineEdit::eraseOne:
        eraseLast();
        break;
      case LineEdit::eraseAll:
        // The count is taken up front: eraseLast leaves line_ as it is at the top left corner, so
        // looping until the line is empty might never end.
        for (std::size_t n = line_.size(); n > 0; --n) {
          eraseLast();
        }
        break;
      case LineEdit::append:
        line_.push_back(static_cast<char>(key.charCode));
        text_.write(std::string_view(&line_.back(), 1), false);
        break;
      case LineEdit::ignore:
        break;
    }
  }
}

}  // namespace attractor::services
