// Checks a screenshot of the window for what must be there. The window shows
// the screen scaled into its largest centred 4:3 box, which the checks read.
//   screenshot_probe FILE lit:ROW:COL1-COL2 ... dark:ROW ... plane:X0-X1:Y0-Y1 ...
//                         text:ROW:COL:CHARACTERS ... like:SHOT same:SHOT exact:SHOT
//                         size:WIDTHxHEIGHT
// lit: some bright pixel in those cells; dark: nothing but black in that row;
// plane: some lit pixel in that rectangle of the 640x480 graphics plane;
// text: the cells from ROW, COL on show those characters (each cell is read
// as the printable glyph it matches best);
// like: every lit pixel of SHOT (a simulator's shot, at the screen's own
// size) is lit in the box within a pixel of the screen; same: that, and
// every bright pixel of the box has a lit pixel of SHOT within a pixel;
// exact: the file itself (not its box) is SHOT pixel for pixel, but for
// the random colours;
// size: the file is that large.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "machine/display/Cp437Font.h"
#include "machine/display/PngFile.h"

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

// The largest centred 4:3 box of the window, where the screen is drawn.
attractor::machine::Image box(const attractor::machine::Image& window) {
  int x = 0, y = 0, w = window.width, h = window.height;
  if (w * 3 > h * 4) {
    w = h * 4 / 3;
    x = (window.width - w) / 2;
  } else {
    h = w * 3 / 4;
    y = (window.height - h) / 2;
  }
  attractor::machine::Image inside{w, h, {}};
  inside.pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) {
      inside.pixels.push_back(window.pixels[static_cast<std::size_t>(row * window.width + column)]);
    }
  }
  return inside;
}

// Whether some pixel of `image` in the rectangle [x0, x1) x [y0, y1),
// clamped to it, is at least `least` bright.
bool anyAtLeast(const attractor::machine::Image& image, int x0, int x1, int y0, int y1, int least) {
  for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
      if (brightness(image.pixels[static_cast<std::size_t>(y * image.width + x)]) >= least) {
        return true;
      }
    }
  }
  return false;
}

// The pixels of `from` at least `lit` bright with nothing at least `least`
// bright in `to` within one pixel of the screen (`screen`, the shot, is one
// of the two); the first one in `first`.
long missing(const attractor::machine::Image& from, const attractor::machine::Image& to,
             const attractor::machine::Image& screen, int least, int lit, std::string& first) {
  long misses = 0;
  for (int y = 0; y < from.height; ++y) {
    for (int x = 0; x < from.width; ++x) {
      if (brightness(from.pixels[static_cast<std::size_t>(y * from.width + x)]) < lit) {
        continue;
      }
      // The pixel's place on the screen's grid, one pixel either side, on `to`'s.
      const double sx = (x + 0.5) * screen.width / from.width, sy = (y + 0.5) * screen.height / from.height;
      const auto toX = [&](double v) { return static_cast<int>(std::floor(v * to.width / screen.width)); };
      const auto toY = [&](double v) { return static_cast<int>(std::floor(v * to.height / screen.height)); };
      const int x0 = toX(std::floor(sx) - 1), x1 = toX(std::floor(sx) + 2) + 1;
      const int y0 = toY(std::floor(sy) - 1), y1 = toY(std::floor(sy) + 2) + 1;
      if (!anyAtLeast(to, x0, x1, y0, y1, least)) {
        if (misses++ == 0) {
          first = std::to_string(x) + "," + std::to_string(y);
        }
      }
    }
  }
  return misses;
}

// Dimmer than any colour's pixel after the scaling's filter spreads it.
constexpr int kShownLeast = 40;
constexpr int kBrightLeast = 96;

// The file is the shot pixel for pixel, but for the colours that the
// program's random numbers pick (seeded by the time of day): black where the
// shot is black, and within each text cell (each 9x16 block; the plane has
// one colour a pass) one colour of the file for each of the shot's.
bool samePicture(const attractor::machine::Image& picture, const attractor::machine::Image& shot,
                 const std::string& file) {
  if (picture.width != shot.width || picture.height != shot.height) {
    std::fprintf(stderr, "screenshot_probe: the picture is %dx%d, %s %dx%d\n", picture.width, picture.height,
                 file.c_str(), shot.width, shot.height);
    return false;
  }
  const bool text = shot.width == 720;
  const int blockWidth = text ? 9 : shot.width, blockHeight = text ? 16 : shot.height;
  for (int top = 0; top < shot.height; top += blockHeight) {
    for (int left = 0; left < shot.width; left += blockWidth) {
      std::map<std::uint32_t, std::uint32_t> forth{{0, 0}};
      std::map<std::uint32_t, std::uint32_t> back{{0, 0}};
      for (int y = top; y < top + blockHeight; ++y) {
        for (int x = left; x < left + blockWidth; ++x) {
          const auto i = static_cast<std::size_t>(y * shot.width + x);
          const std::uint32_t a = shot.pixels[i], b = picture.pixels[i];
          const auto there = forth.emplace(a, b).first;
          const auto here = back.emplace(b, a).first;
          if (there->second != b || here->second != a) {
            std::fprintf(stderr, "screenshot_probe: pixel %d,%d is %06x where %s has %06x\n", x, y, b, file.c_str(), a);
            return false;
          }
        }
      }
    }
  }
  return true;
}

bool checkAgainstShot(const attractor::machine::Image& window, const attractor::machine::Image& boxed,
                      const std::string& checkText) {
  const auto colon = checkText.find(':');
  const std::string kind = checkText.substr(0, colon);
  const std::string file = checkText.substr(colon + 1);
  attractor::machine::Image shot;
  if (!attractor::machine::readPng(file, shot)) {
    std::fprintf(stderr, "screenshot_probe: cannot read %s\n", file.c_str());
    return false;
  }
  if (kind == "exact") {
    return samePicture(window, shot, file);
  }
  std::string first;
  const long lost = missing(shot, boxed, shot, kShownLeast, 1, first);
  if (lost != 0) {
    std::fprintf(stderr, "screenshot_probe: %ld lit pixels of %s are dark in the window (the first at %s)\n", lost,
                 file.c_str(), first.c_str());
    return false;
  }
  if (kind == "same") {
    const long extra = missing(boxed, shot, shot, 1, kBrightLeast, first);
    if (extra != 0) {
      std::fprintf(stderr, "screenshot_probe: %ld bright pixels of the window are dark in %s (the first at %s)\n",
                   extra, file.c_str(), first.c_str());
      return false;
    }
  }
  return true;
}

bool check(const attractor::machine::Image& window, const attractor::machine::Image& image,
           const std::string& checkText) {
  if (checkText.rfind("like:", 0) == 0 || checkText.rfind("same:", 0) == 0 || checkText.rfind("exact:", 0) == 0) {
    return checkAgainstShot(window, image, checkText);
  }
  if (checkText.rfind("size:", 0) == 0) {
    int w = 0, h = 0;
    const bool ok =
        std::sscanf(checkText.c_str(), "size:%dx%d", &w, &h) == 2 && w == window.width && h == window.height;
    if (!ok)
      std::fprintf(stderr, "screenshot_probe: the picture is %dx%d, not %s\n", window.width, window.height,
                   checkText.c_str() + 5);
    return ok;
  }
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
  const attractor::machine::Image boxed = box(image);
  bool ok = true;
  for (int i = 2; i < argc; ++i) ok = check(image, boxed, argv[i]) && ok;
  return ok ? 0 : 1;
}
