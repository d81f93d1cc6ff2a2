#pragma once
// The text screen's characters as plain text, for a screen reader: its 25
// lines in UTF-8, each without its trailing blanks, joined by "\n"; empty
// in graphics mode.
#include <string>

#include "machine/display/DisplayMemory.h"

namespace attractor::machine {

std::string screenText(const DisplayMemory& display);

}  // namespace attractor::machine
