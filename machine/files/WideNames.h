#pragma once
// Windows takes file names as UTF-16; the programs keep them as UTF-8.
#include <string>
#include <string_view>

namespace attractor::machine {

// The UTF-16 form of a UTF-8 name ("" for bytes that are not UTF-8).
std::wstring wideName(std::string_view utf8);
// The UTF-8 form of a UTF-16 text.
std::string narrowName(std::wstring_view utf16);
// The system's words for an error code, without the closing line break.
std::string systemReason(unsigned long error);  // NOLINT(google-runtime-int): the system's DWORD

}  // namespace attractor::machine
