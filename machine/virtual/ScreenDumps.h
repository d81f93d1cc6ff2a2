#pragma once
// Text forms of display memory, for scripted sessions and their tests.
#include <ostream>

#include "machine/display/DisplayMemory.h"

namespace attractor::machine {

// 25 lines of 80 glyphs in UTF-8.
void writeTextDump(const DisplaySnapshot& display, std::ostream& out);
// 25 lines of 80 two-digit lowercase hex colour bytes.
void writeAttributeDump(const DisplaySnapshot& display, std::ostream& out);
// The graphics plane as binary PGM, one byte per pixel holding its colour number.
void writePlanePgm(const DisplaySnapshot& display, std::ostream& out);

}  // namespace attractor::machine
