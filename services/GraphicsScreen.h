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

  // A point's coordinates rounded to the nearest pixel, ties to even. What
  // does not round into 64 bits (NaN, infinities, huge values) gives the
  // integer indefinite, a pixel off the plane like any other.
  struct Pixel {
    std::int64_t column;
    std::int64_t row;
  };
  static Pixel nearestPixel(Real x, Real y) { return {detail::nearestInteger(x), detail::nearestInteger(y)}; }

  // Inline: it runs twice in every orbit step. A pixel off the plane is left out.
  void plot(Pixel pixel, int colour) {
    // One unsigned test a coordinate also leaves out the negative ones.
    if (static_cast<std::uint64_t>(pixel.column) < machine::kPlaneWidth &&
        static_cast<std::uint64_t>(pixel.row) < machine::kPlaneHeight) {
      display_.setPixel(static_cast<int>(pixel.column), static_cast<int>(pixel.row),
                        static_cast<std::uint8_t>(colour & 15));
    }
  }

 private:
  machine::DisplayMemory& display_;
  std::uint8_t colour_ = kStartColour;
};

}  // namespace attractor::services
