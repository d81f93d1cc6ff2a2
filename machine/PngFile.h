#pragma once
// PNG files of rendered frames, through libpng.
#include <string>
#include <vector>

#include "machine/FrameRenderer.h"

namespace attractor::machine {

bool writePng(const std::string& path, const Image& image);
// The PNG file's bytes; empty when the image cannot be encoded.
std::vector<unsigned char> encodePng(const Image& image);
bool readPng(const std::string& path, Image& image);

}  // namespace attractor::machine
