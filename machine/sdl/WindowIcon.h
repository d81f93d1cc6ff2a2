#pragma once
// The window's icon: the project's own 48-pixel icon (data/icons), built in.
#include "machine/display/FrameRenderer.h"

namespace attractor::machine {

const Image& windowIcon();

}  // namespace attractor::machine
