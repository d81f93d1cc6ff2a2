#pragma once
// PNG files of rendered frames, through libpng.
#include <string>

#include "machine/FrameRenderer.h"

namespace attractor::machine {

bool writePng(const std::string& path, const Image& image);
bool readPng(const std::string& path, Image& image);

}  // namespace attractor::machine
