// Checks a screenshot of the window for what must be there. The window shows
// the 80x25 text screen scaled to the whole image (the window is 4:3).
//   screenshot_probe FILE lit:ROW:COL1-COL2 ... dark:ROW ... plane:X0-X1:Y0-Y1 ...
//                         text:ROW:COL:CHARACTERS ...
// lit: some bright pixel in those cells; dark: nothing but black in that row;
// plane: some lit pixel in that rectangle of the 640x480 graphics plane;
// text: the cells from ROW, COL on show those characters (each cell is read
// as the printable glyph it matches best).
#include <algorithm>
#include <cstdio>
#include <string>

#include "machine/Cp437Font.h"
#include "machine/PngFile.h"

namespace {

bool bright(std::uint32_t rgb) {
  const unsigned r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  return r + g + b >= 3 * 85 + 170;  // every light colour 9..15, not the dark ones
}

// A point of the plane, as the scaling's filter spreads and dims it.
bool shown(std::uint32_t rgb) {
  return ((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255) >= 96;
}

bool anyShown(const attractor::machine::Image& image, int x0, int x1, int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (shown(image.pixels[static_cast<std::size_t>(y * image.width + x)])) {
        return true;
      }
    }
  }
  return false;
}

bool checkPlane(const attractor::machine::Image& image, const std::string& checkText) {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (std::sscanf(checkText.c_str(), "plane:%d-%d:%d-%d", &x0, &x1, &y0, &y1) != 4) {
    std::fprintf(stderr, "screenshot_probe: bad check '%s'\n", checkText.c_str());
    return false;
  }
  const bool ok = anyShown(image, x0 * image.width / 640, (x1 + 1) * image.width / 640, y0 * image.height / 480,
                           (y1 + 1) * image.height / 480);
  if (!ok)
    std::fprintf(stderr, "screenshot_probe: check '%s' failed\n", checkText.c_str());
  return ok;
}

int brightness(std::uint32_t rgb) {
  return static_cast<int>(((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255));
}

// The printable character whose glyph best matches the cell: each of the
// cell's 8x16 glyph pixels is looked at in the middle of where it shows.
char readCell(const attractor::machine::Image& image, int row, int column) {
  constexpr int kCellWidth = 9;
  constexpr int kCellHeight = 16;
  bool lit[kCellHeight][8] = {};
  int brightest = 0;
  int values[kCellHeight][8] = {};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int sourceX = (column - 1) * kCellWidth + x;
      const int sourceY = (row - 1) * kCellHeight + y;
      const int ix = static_cast<int>((sourceX + 0.5) * image.width / 720.0);
      const int iy = static_cast<int>((sourceY + 0.5) * image.height / 400.0);
      values[y][x] = brightness(image.pixels[static_cast<std::size_t>(iy * image.width + ix)]);
      brightest = std::max(brightest, values[y][x]);
    }
  }
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < 8; ++x) {
      lit[y][x] = brightest > 0 && values[y][x] * 2 > brightest;
    }
  }
  const auto& font = attractor::machine::cp437Font();
  char best = '?';
  int bestMisses = 1 << 30;
  for (int code = 32; code < 127; ++code) {
    int misses = 0;
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool on = (font[static_cast<std::size_t>(code)][static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
        misses += on != lit[y][x] ? 1 : 0;
      }
    }
    if (misses < bestMisses) {
      bestMisses = misses;
      best = static_cast<char>(code);
    }
  }
  return best;
}

bool checkCells(const attractor::machine::Image& image, const std::string& text) {
  int row = 0, column = 0, used = 0;
  if (std::sscanf(text.c_str(), "text:%d:%d:%n", &row, &column, &used) != 2 || used == 0) {
    std::fprintf(stderr, "screenshot_probe: bad check '%s'\n", text.c_str());
    return false;
  }
  const std::string expected = text.substr(static_cast<std::size_t>(used));
  std::string seen;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    seen += readCell(image, row, column + static_cast<int>(i));
  }
  if (seen != expected) {
    std::fprintf(stderr, "screenshot_probe: row %d from column %d shows '%s', not '%s'\n", row, column, seen.c_str(),
                 expected.c_str());
    return false;
  }
  return true;
}

bool check(const attractor::machine::Image& image, const std::string& checkText) {
  if (checkText.rfind("plane:", 0) == 0) {
    return checkPlane(image, checkText);
  }
  if (checkText.rfind("text:", 0) == 0) {
    return checkCells(image, checkText);
  }
  int row = 0, first = 1, last = 80;
  const bool lit = checkText.rfind("lit:", 0) == 0;
  if (lit ? std::sscanf(checkText.c_str(), "lit:%d:%d-%d", &row, &first, &last) != 3
          : std::sscanf(checkText.c_str(), "dark:%d", &row) != 1) {
    std::fprintf(stderr, "screenshot_probe: bad check '%s'\n", checkText.c_str());
    return false;
  }
  const int y0 = (row - 1) * image.height / 25, y1 = row * image.height / 25;
  const int x0 = (first - 1) * image.width / 80, x1 = last * image.width / 80;
  bool found = false;
  bool any = false;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = image.pixels[static_cast<std::size_t>(y * image.width + x)];
      found |= bright(p);
      any |= p != 0;
    }
  }
  const bool ok = lit ? found : !any;
  if (!ok)
    std::fprintf(stderr, "screenshot_probe: check '%s' failed\n", checkText.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: screenshot_probe FILE CHECK...\n");
    return 2;
  }
  attractor::machine::Image image;
  if (!attractor::machine::readPng(argv[1], image)) {
    std::fprintf(stderr, "screenshot_probe: cannot read %s\n", argv[1]);
    return 2;
  }
  bool ok = true;
  for (int i = 2; i < argc; ++i) ok = check(image, argv[i]) && ok;
  return ok ? 0 : 1;
}
