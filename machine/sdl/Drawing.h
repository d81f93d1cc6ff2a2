#pragma once
// How the frame reaches the window: scaled on the processor into the
// window's own surface, or through the renderer's textures; detect takes the
// surface where the renderer would draw on the processor anyway.
#include <cstdint>

namespace attractor::machine {

enum class Drawing : std::uint8_t { detect, surface, renderer };

}  // namespace attractor::machine
