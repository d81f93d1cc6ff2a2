/*
 * Turns a frame into PNG bytes and back through libpng's simplified API. Writing packs the pixels
 * into plain RGB triples, encodes them in memory and only then hands the bytes to replaceFile, so
 * an image that cannot be encoded never touches the path. Reading asks for the same triples and
 * repacks them, and the caller's image changes only after the whole decode has succeeded.
 */
#include "machine/display/PngFile.h"

#include <png.h>

#include <algorithm>
#include <vector>

#include "machine/files/ReplacedFile.h"

namespace attractor::machine {

namespace {

png_image pngImageOf(const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  return png;
}

// The casts keep the low eight bits of each shift, so 0x00AA5500 becomes AA, 55, 00 and the top
// byte is dropped.
std::vector<png_byte> rgbBytesOf(const Image& image) {
  std::vector<png_byte> rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (std::uint32_t p : image.pixels) {
    rgb.push_back(static_cast<png_byte>(p >> 16));
    rgb.push_back(static_cast<png_byte>(p >> 8));
    rgb.push_back(static_cast<png_byte>(p));
  }
  return rgb;
}

}  // namespace

bool writePng(const std::string& path, const Image& image, std::string& reason) {
  const std::vector<unsigned char> bytes = encodePng(image);
  if (bytes.empty()) {
    reason = kNotEncoded;
    return false;
  }
  return replaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), reason);
}

std::vector<unsigned char> encodePng(const Image& image) {
  png_image png = pngImageOf(image);
  const std::vector<png_byte> rgb = rgbBytesOf(image);
  // The first call measures, the second writes.
  png_alloc_size_t size = 0;
  std::vector<unsigned char> bytes;
  if (png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), 0, nullptr) != 0) {
    bytes.resize(size);
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
      bytes.clear();
    }
    // The second call leaves the length written in size. After a failure the vector is already
    // empty, and the min keeps it so instead of growing it back to size.
    bytes.resize(std::min<std::size_t>(bytes.size(), size));
  }
  png_image_free(&png);
  return bytes;
}

bool readPng(const std::string& path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    return false;
  }
  // Set before the buffer is made, since PNG_IMAGE_SIZE works from the format.
  png.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return false;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = (static_cast<std::uint32_t>(rgb[i * 3]) << 16) |
                      (static_cast<std::uint32_t>(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
  }
  return true;
}

}  // namespace attractor::machine
