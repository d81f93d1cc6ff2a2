#pragma once
// attractor-sim --trace: one tab-separated line per orbit step of every run,
// with both orbiters' coordinates in decimals that read back to the same
// 80-bit values and the distance between the orbiters.
#include <cstdio>
#include <string>

#include "orbit/OrbitRun.h"

namespace attractor::sim {

class StepTrace final : public orbit::RunObserver {
 public:
  // "-" is standard output. False, with the reason, when it cannot be written.
  bool open(const std::string& path, std::string& error);
  ~StepTrace();
  // Writes what is still buffered; false when the writing failed.
  bool close();

  void stepEnded(const orbit::StepEnd& step) override;

 private:
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  bool failed_ = false;
};

}  // namespace attractor::sim
