/*
 * Enters the graphics mode and recolours its background, both through the display memory it was
 * given.
 */
#include "services/GraphicsScreen.h"

#include "machine/display/Palette.h"

namespace attractor::services {

void GraphicsScreen::enterMode() {
  display_.fillPixels(0);
  display_.resetPalette();
  display_.setMode(machine::DisplayMode::graphics);
}

// Only palette entry 0 changes, so no pixel is rewritten.
void GraphicsScreen::setBackground(int background) {
  display_.setPaletteEntry(0, machine::standardColourForEga(static_cast<std::uint8_t>(background & 63)));
}

}  // namespace attractor::services
