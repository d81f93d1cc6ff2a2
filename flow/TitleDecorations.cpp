// The title screen's dressing: the band of notes, the box frame redrawn on
// every poll of the title wait, and the rising and falling runs of tones.
#include "flow/TitleDecorations.h"

namespace attractor::flow {

namespace {
// The beamed notes must be the next code, 14, since noteAt adds 0 or 1 to this one.
constexpr std::int16_t kSingleNote = 13;
constexpr std::int16_t kTopLeft = 201;
constexpr std::int16_t kTopRight = 187;
constexpr std::int16_t kBottomLeft = 200;
constexpr std::int16_t kBottomRight = 188;
constexpr std::int16_t kHorizontal = 205;
constexpr std::int16_t kVertical = 186;

// The box lies inside the note border, which takes rows 2-3 and 22-23 and columns 1-4 and 77-80,
// and around the title's text on rows 7 to 18, so redrawing it overwrites neither.
constexpr std::int16_t kBoxTop = 4;
constexpr std::int16_t kBoxBottom = 19;
constexpr std::int16_t kBoxLeft = 8;
constexpr std::int16_t kBoxRight = 73;

// The range is a whole number of steps, (880 - 440) / 44 = 10, so both runs play the same 11
// tones, ends included.
constexpr std::int16_t kRunLowHz = 440;
constexpr std::int16_t kRunHighHz = 880;
constexpr std::int16_t kRunStepHz = 44;
constexpr std::int16_t kRunToneTicks = 2;
}  // namespace

// Parts 1 and 2 of the call site are used here, 3 and 4 in glyphAt and 5 in noteAt. noteAt passes
// one site to both helpers, so these numbers must stay distinct.
void TitleDecorations::brightColour(services::CallSite site) {
  s_.checkExitKey();
  s_.setColour(s_.roundToInt16(s_.randomBrightColour(), site.part(1)), site.part(2));
}

void TitleDecorations::glyphAt(std::int16_t row, std::int16_t column, std::int16_t code, services::CallSite site) {
  s_.checkExitKey();
  s_.locate(row, column, site.part(3));
  s_.checkExitKey();
  s_.printText(s_.charOf(code, site.part(4)));
  s_.checkExitKey();
  s_.newLine();
}

void TitleDecorations::noteAt(std::int16_t row, std::int16_t column, services::CallSite site) {
  brightColour(site);
  // 13 or 14 with equal chance: the single or the beamed notes.
  s_.checkExitKey();
  // A draw of 0.3 gives floor(0.6) = 0 and code 13; 0.7 gives floor(1.4) = 1 and code 14.
  const std::int16_t code = s_.roundToInt16(
      services::fromInt16(kSingleNote) + services::Services::floorOf(services::fromInt16(2) * s_.randomUnit()),
      site.part(5));
  glyphAt(row, column, code, site);
}

// The three blocks do not overlap: 160 + 18 * 8 + 160 = 464 notes, each with its own colour and
// shape.
void TitleDecorations::drawNoteBorder() {
  for (std::int16_t row = 2; row <= 3; ++row) {
    for (std::int16_t column = 1; column <= 80; ++column) {
      noteAt(row, column);
    }
  }
  for (std::int16_t row = 4; row <= 21; ++row) {
    for (std::int16_t column = 1; column <= 4; ++column) {
      noteAt(row, column);
    }
    for (std::int16_t column = 77; column <= 80; ++column) {
      noteAt(row, column);
    }
  }
  for (std::int16_t row = 22; row <= 23; ++row) {
    for (std::int16_t column = 1; column <= 80; ++column) {
      noteAt(row, column);
    }
  }
}

// One colour serves each opposite pair of glyphs, top and bottom or left and right. The title wait
// reads a key only after a whole frame, but the boundaries in each glyph let the exit key act
// midway.
void TitleDecorations::drawBoxFrame() {
  for (std::int16_t column = kBoxLeft + 1; column <= kBoxRight - 1; ++column) {
    brightColour();
    glyphAt(kBoxTop, column, kHorizontal);
    glyphAt(kBoxBottom, column, kHorizontal);
  }
  // The corners keep the colour of the last column.
  glyphAt(kBoxTop, kBoxLeft, kTopLeft);
  glyphAt(kBoxBottom, kBoxLeft, kBottomLeft);
  glyphAt(kBoxTop, kBoxRight, kTopRight);
  glyphAt(kBoxBottom, kBoxRight, kBottomRight);
  for (std::int16_t row = kBoxTop + 1; row <= kBoxBottom - 1; ++row) {
    brightColour();
    glyphAt(row, kBoxLeft, kVertical);
    glyphAt(row, kBoxRight, kVertical);
  }
}

void TitleDecorations::playRisingRun() {
  for (std::int16_t frequency = kRunLowHz; frequency <= kRunHighHz; frequency += kRunStepHz) {
    s_.checkExitKey();
    s_.tone(frequency, services::fromInt16(kRunToneTicks));
  }
}

// The exit handler plays this before it clears the screen and ends the program. The tone at 440 is
// the last, as 396 ends the loop.
void TitleDecorations::playFallingRun() {
  for (std::int16_t frequency = kRunHighHz; frequency >= kRunLowHz; frequency -= kRunStepHz) {
    s_.checkExitKey();
    s_.tone(frequency, services::fromInt16(kRunToneTicks));
  }
}

}  // namespace attractor::flow
