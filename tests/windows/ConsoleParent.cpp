// Starts a program as a console starts a graphical one on Windows: with no
// standard input, output or error of its own (or, with --output=FILE, its
// standard output into FILE and nothing else), in this process's console;
// waits for it, through Ctrl+C in the console too, and ends with its
// status.
//   console_parent.exe [--output=FILE] PROGRAM.exe [ARGUMENT...]
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// One argument as the program's command line quotes it.
std::wstring quoted(std::wstring_view argument) {
  std::wstring out = L"\"";
  for (const wchar_t c : argument) {
    if (c == L'"') {
      out += L'\\';
    }
    out += c;
  }
  return out + L"\"";
}

// Ctrl+C and Ctrl+Break in the console are the program's to answer; this
// process lives on to give its status.
BOOL WINAPI outliveStops(DWORD /*event*/) {
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  std::wstring output;
  if (argc > first && std::wstring_view(argv[first]).starts_with(L"--output=")) {
    output = std::wstring(argv[first] + 9);
    ++first;
  }
  if (argc <= first) {
    std::fputs("usage: console_parent.exe [--output=FILE] PROGRAM.exe [ARGUMENT...]\n", stderr);
    return 2;
  }
  std::wstring line;
  for (int i = first; i < argc; ++i) {
    line += (i > first ? L" " : L"") + quoted(argv[i]);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  BOOL inherit = FALSE;
  if (!output.empty()) {
    SECURITY_ATTRIBUTES handedDown{sizeof handedDown, nullptr, TRUE};
    startup.hStdOutput =
        CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &handedDown, CREATE_ALWAYS, 0, nullptr);
    if (startup.hStdOutput == INVALID_HANDLE_VALUE) {
      std::fputs("console_parent.exe: cannot write the output file\n", stderr);
      return 2;
    }
    inherit = TRUE;
  }
  SetConsoleCtrlHandler(outliveStops, TRUE);
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &startup, &process) == 0) {
    std::fprintf(stderr, "console_parent.exe: cannot start the program (error %lu)\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(status);
}
