#pragma once
// The 640x480 16-colour screen's rules: entering the mode, the current
// colour and the background (palette entry 0), and points plotted at their
// rounded coordinates, written into display memory.
#include <cstdint>

#include "machine/display/DisplayMemory.h"
#include "services/reals/Conversions.h"
#include "services/reals/Reals.h"

namespace attractor::services {

class GraphicsScreen {
 public:
  static constexpr std::uint8_t kStartColour = 15;  // white

  explicit GraphicsScreen(machine::DisplayMemory& display) : display_(display) {}

  [[nodiscard]] bool shown() const { return display_.mode() == machine::DisplayMode::graphics; }
  // The plane blanked and the palette reset before the mode is shown, so no
  // stale picture flashes up.
  void enterMode();
  void clear() { display_.fillPixels(0); }

  void resetColour() { colour_ = kStartColour; }
  // Any number: the mode takes its low four bits.
  void setColour(int foreground) { colour_ = static_cast<std::uint8_t>(foreground & 15); }
  // An EGA colour number (its low six bits) for the background.
  void setBackground(int background);
  [[nodiscard]] std::uint8_t colour() const { return colour_; }

  // Inline: it runs twice in every orbit step. A point off the plane, or one
  // whose coordinates do not round to 16 bits, is left out.
  void plot(Real x, Real y, int colour) {
    // Only a point within a pixel of the plane can round onto it: the test
    // also leaves out NaN and whatever would not round into 16 bits.
    if (!(x > kOffLeft && x < kOffRight && y > kOffTop && y < kOffBottom)) {
      return;
    }
    const std::int64_t column = detail::nearestInteger(x);
    const std::int64_t row = detail::nearestInteger(y);
    if (column >= 0 && column < machine::kPlaneWidth && row >= 0 && row < machine::kPlaneHeight) {
      display_.setPixel(static_cast<int>(column), static_cast<int>(row), static_cast<std::uint8_t>(colour & 15));
    }
  }

 private:
  static constexpr Real kOffLeft = fromInt64(-1);
  static constexpr Real kOffRight = fromInt64(machine::kPlaneWidth);
  static constexpr Real kOffTop = fromInt64(-1);
  static constexpr Real kOffBottom = fromInt64(machine::kPlaneHeight);

  machine::DisplayMemory& display_;
  std::uint8_t colour_ = kStartColour;
};

}  // namespace attractor::services
