#pragma once
// PNG files of rendered frames, through libpng.
#include <string>
#include <vector>

#include "machine/display/FrameRenderer.h"

namespace attractor::machine {

// Why a picture is not written when the encoder refuses it.
inline constexpr const char* kNotEncoded = "the picture could not be encoded";

// The file replaced whole or not at all: on failure (a missing folder, a
// full disk) the old file stays, no new one is left, and `reason` says why.
bool writePng(const std::string& path, const Image& image, std::string& reason);
// The PNG file's bytes; empty when the image cannot be encoded.
std::vector<unsigned char> encodePng(const Image& image);
bool readPng(const std::string& path, Image& image);

}  // namespace attractor::machine
