#pragma once
// PNG files of rendered frames, through libpng.
#include <string>
#include <vector>

#include "machine/display/FrameRenderer.h"

namespace attractor::machine {

// On failure (a missing folder, a full disk) no file is left, and `reason`,
// when given, says why.
bool writePng(const std::string& path, const Image& image, std::string* reason = nullptr);
// The PNG file's bytes; empty when the image cannot be encoded.
std::vector<unsigned char> encodePng(const Image& image);
bool readPng(const std::string& path, Image& image);

}  // namespace attractor::machine
