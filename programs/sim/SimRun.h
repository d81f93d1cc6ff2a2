#pragma once
// A script's session on the virtual machine: the recordings that follow it
// opened first, its lines at their moments of virtual time, the program
// run, and every output put in its place at the end (those of the part
// that replayed, when a kept session parts from its replay).
#include <string>

#include "programs/sim/SimOptions.h"
#include "programs/sim/SimScript.h"

namespace attractor::sim {

// One line of the simulator's own on standard error, its bytes made safe.
void complain(const std::string& what);

// The exit status: the program's own, 3 when the limit cut it off, 2 when
// an output could not be written or the replay parted from its session
// (each said in one line).
int runScript(const SimOptions& options, const Script& script);

}  // namespace attractor::sim
