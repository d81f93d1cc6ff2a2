/*
 * Converts names between UTF-8 and UTF-16 and words system error codes, for the Windows calls.
 * Each conversion asks for the length first and then fills a string of that size; an empty result
 * stands for both empty input and failure.
 */
#include "machine/files/WideNames.h"

#include <windows.h>

#include <climits>

namespace attractor::machine {

std::wstring wideName(std::string_view utf8) {
  // The system call counts in int, so a longer name is refused rather than cut.
  if (utf8.empty() || utf8.size() > INT_MAX) {
    return {};
  }
  const int bytes = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, nullptr, 0);
  if (length <= 0) {
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, wide.data(), length);
  return wide;
}

std::string narrowName(std::wstring_view utf16) {
  if (utf16.empty() || utf16.size() > INT_MAX) {
    return {};
  }
  const int units = static_cast<int>(utf16.size());
  // With no strict flag, an unpaired surrogate becomes a replacement character instead of failing
  // the conversion.
  const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), units, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return {};
  }
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), units, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::string systemReason(unsigned long error) {  // NOLINT(google-runtime-int)
  wchar_t* text = nullptr;
  // The system allocates the text, which LocalFree must release; on failure `text` stays null,
  // which LocalFree accepts. Inserts are ignored because no arguments are passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  std::string reason = length > 0 ? narrowName(std::wstring_view(text, length)) : std::string();
  LocalFree(text);
  // "Access is denied.\r\n" becomes "Access is denied", ready to stand inside a longer message.
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "error " + std::to_string(error) : reason;
}

}  // namespace attractor::machine
