#include "machine/win32/ParentConsole.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <ext/stdio_filebuf.h>
#include <iostream>

namespace attractor::machine {

namespace {

// `out` (std::cout or std::cerr, through which the programs write all they
// say) and the stream's handle pointed at the console. The C library's own
// stdout cannot be moved there (with no handle at start it has no
// descriptor to reopen), and the programs do not write through it.
void pointAtConsole(DWORD stream, std::ostream& out) {
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    return;
  }
  // Text mode: each line ends as a console expects.
  const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(console), _O_TEXT);
  if (descriptor < 0) {
    CloseHandle(console);
    return;
  }
  // Never destroyed: the stream is flushed through it at the very end.
  auto* buffer =
      new __gnu_cxx::stdio_filebuf<char>(descriptor, std::ios::out);  // NOLINT(cppcoreguidelines-owning-memory)
  out.rdbuf(buffer);
  out.clear();
  SetStdHandle(stream, console);
}

}  // namespace

bool standardHandleGiven(DWORD stream) {
  HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  // A handle of no known kind is a valid one only when the call says so
  // (a closed or foreign handle fails it).
  SetLastError(NO_ERROR);
  return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

void useParentConsoleWhereMissing() {
  const bool output = standardHandleGiven(STD_OUTPUT_HANDLE);
  const bool error = standardHandleGiven(STD_ERROR_HANDLE);
  if (output && error) {
    return;
  }
  // Refused as "access denied" where the process has a console already
  // (one handed down with it); that one serves as well.
  if (AttachConsole(ATTACH_PARENT_PROCESS) == 0 && GetLastError() != ERROR_ACCESS_DENIED) {
    return;
  }
  if (!output) {
    pointAtConsole(STD_OUTPUT_HANDLE, std::cout);
  }
  if (!error) {
    pointAtConsole(STD_ERROR_HANDLE, std::cerr);
  }
}

}  // namespace attractor::machine
