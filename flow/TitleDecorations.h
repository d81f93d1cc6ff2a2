#pragma once
// The title screen's dressing and the program's farewell: a band of note
// glyphs around the edge, a double-line box around the title (redrawn in
// fresh colours on every poll of the title wait), and the rising and
// falling runs of tones. Each glyph, colour and tone is a statement.
#include <cstdint>

#include "services/Services.h"

namespace attractor::flow {

class TitleDecorations {
 public:
  explicit TitleDecorations(services::Services& services) : s_(services) {}

  void drawNoteBorder();
  void drawBoxFrame();
  void playRisingRun();
  void playFallingRun();

 private:
  // Each takes its caller's place in the source, so that every service call
  // made for it has its own number in a fatal-error report.
  void brightColour(services::CallSite site = services::CallSite::here(services::Callee::brightColour));
  void glyphAt(std::int16_t row, std::int16_t column, std::int16_t code,
               services::CallSite site = services::CallSite::here(services::Callee::glyphAt));
  void noteAt(std::int16_t row, std::int16_t column,
              services::CallSite site = services::CallSite::here(services::Callee::noteAt));

  services::Services& s_;
};

}  // namespace attractor::flow
