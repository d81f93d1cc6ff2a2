#pragma once
// The one way the program ends: endProgram throws this, and it unwinds to
// the entry point, which turns it into the process's exit status.
namespace attractor::services {

struct ProgramEnd {
  int status = 0;
  // A fatal-error report stays on the screen until the user has seen it.
  bool holdScreen = false;
};

}  // namespace attractor::services
