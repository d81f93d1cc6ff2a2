#pragma once
// The simulator's outputs checked before anything runs: none may be the
// script or the same file as another (by name, through links, or as the
// file a dangling link will make), and each must be writable: a regular
// file or none, in a folder that takes new files. Only the trace streams
// into a pipe ("-" or a FIFO).
#include <string>
#include <vector>

namespace attractor::sim {

struct NamedOutput {
  std::string what;  // how the user asked for it, as "--tones" or "line 4's text"
  std::string path;
};

// The first output that is the script or the same file as an output before
// it, or that cannot be written (with the system's reason), as a sentence;
// "" when every one can be written. "-" is standard input for the script
// and standard output for the trace, not a file. One look at each name,
// and one new file tried in each folder.
std::string refusedOutput(const std::string& script, const std::vector<NamedOutput>& outputs);

// Whether the trace goes into a pipe: standard output, or a FIFO.
bool streamsTrace(const std::string& path);

}  // namespace attractor::sim
