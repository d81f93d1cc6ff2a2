#pragma once
// The simulator's files: the script read whole (a directory or a closed
// standard input is an error, not an empty script), outputs written whole
// and checked through to the close, and outputs that would overwrite the
// script or one another found before anything is written.
#include <string>
#include <string_view>
#include <vector>

namespace attractor::sim {

// The whole of the file, or of standard input for "-"; on failure false,
// with the reason.
bool readWholeFile(const std::string& path, std::string& text, std::string& reason);

// Writes the bytes as the whole file; on failure false, with the reason.
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& reason);

struct NamedOutput {
  std::string what;  // how the user asked for it, as "--tones" or "line 4's text"
  std::string path;
};

// The first output that is the script (by name or, once either exists, as
// the same file) or the same file as an output before it, as a sentence;
// "" when there is none. "-" is standard input for the script and standard
// output for the trace, not a file.
std::string clashingOutput(const std::string& script, const std::vector<NamedOutput>& outputs);

}  // namespace attractor::sim
