#pragma once
// The window programs are built for the graphical subsystem, so a console
// that starts one gives it no standard output: --help, --version and the
// lines about a bad option would go nowhere. At start they borrow the
// console of the process that started them for whichever of standard
// output and standard error it gave them nothing for; a pipe or a file
// the parent gave stays as it is.
#include <windows.h>

namespace attractor::machine {

// Whether this process was given a handle for the standard stream
// (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) that it can write to: a console, a
// pipe, a file or a device; not none, nor one that was closed.
bool standardHandleGiven(DWORD stream);

// Attaches to the parent's console where a standard output or error is
// missing and points those streams (C's and C++'s) at it; nothing where
// both are given or the parent has no console.
void useParentConsoleWhereMissing();

}  // namespace attractor::machine
