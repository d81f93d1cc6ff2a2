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
// it, as a sentence; "" when there is none. "-" is standard input for the
// script and standard output for the trace, not a file. Linear in the
// number of outputs.
std::string clashingOutput(const std::string& script, const std::vector<NamedOutput>& outputs);

// The first output that cannot be written, as a sentence with the system's
// reason; "" when every one can. Each folder is tried once.
std::string unwritableOutput(const std::vector<NamedOutput>& outputs);

// Whether the trace goes into a pipe: standard output, or a FIFO.
bool streamsTrace(const std::string& path);

}  // namespace attractor::sim
