#include "machine/win32/ParentConsole.h"

#include <cstdio>
#include <iostream>

namespace attractor::machine {

namespace {

// The stream's C file and its handle pointed at the attached console.
void pointAtConsole(DWORD stream, std::FILE* file) {
  if (std::freopen("CONOUT$", "w", file) == nullptr) {
    return;
  }
  std::setvbuf(file, nullptr, stream == STD_ERROR_HANDLE ? _IONBF : _IOLBF, BUFSIZ);
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console != INVALID_HANDLE_VALUE) {
    SetStdHandle(stream, console);
  }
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
  if ((output && error) || AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
    return;
  }
  if (!output) {
    pointAtConsole(STD_OUTPUT_HANDLE, stdout);
    std::cout.clear();
  }
  if (!error) {
    pointAtConsole(STD_ERROR_HANDLE, stderr);
    std::cerr.clear();
  }
}

}  // namespace attractor::machine
