#pragma once
// A console's stop events as the signals a POSIX shell would have seen, so
// that the window program ends with the same status on Windows as on
// Linux: Ctrl+C and Ctrl+Break as SIGINT (130), the console closed as a
// terminal hung up (129), the user logging off or the system shutting
// down as SIGTERM (143).
#include <windows.h>

#include <csignal>

namespace attractor::machine {

// The hang-up's number on POSIX systems; Windows' C library names none.
inline constexpr int kHangUpSignal = 1;

constexpr int signalOfConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return SIGINT;
    case CTRL_CLOSE_EVENT:
      return kHangUpSignal;
    default:
      return SIGTERM;
  }
}

// Whether the system ends the process as soon as the handler of `event`
// returns (after a few seconds' grace if it does not).
constexpr bool endsOnReturn(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

}  // namespace attractor::machine
