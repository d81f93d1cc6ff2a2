#pragma once
// What is read from outside (a script, a kept session) is bounded before it
// is read whole: a file over the bound is refused by its size, a pipe or
// device after at most one byte past it.
#include <cstddef>
#include <string>

namespace attractor::machine {

// The most a script or kept session may hold: about ten hours of play.
inline constexpr std::size_t kMostBytesRead = std::size_t{64} << 20;
// The same in words, for messages.
inline constexpr const char* kMostBytesReadText = "64 MB";

enum class ReadOutcome { whole, tooLarge, failed };

// The whole of the file, or of standard input for "-": `whole`; `tooLarge`
// past `most` bytes (with nothing kept); `failed` with the system's reason.
ReadOutcome readBounded(const std::string& path, std::string& text, std::string& reason,
                        std::size_t most = kMostBytesRead);

}  // namespace attractor::machine
