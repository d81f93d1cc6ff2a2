#pragma once
// attractor-sim --trace: one tab-separated line per orbit step of every run,
// with both orbiters' coordinates in decimals that read back to the same
// 80-bit values and the distance between the orbiters.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "machine/files/ReplacedFile.h"
#include "orbit/OrbitRun.h"

namespace attractor::sim {

class StepTrace final : public orbit::RunObserver {
 public:
  StepTrace() = default;
  StepTrace(const StepTrace&) = delete;
  StepTrace& operator=(const StepTrace&) = delete;
  ~StepTrace();

  // A file is replaced whole at close(); "-" (standard output) and a FIFO
  // are streamed into, a FIFO with no reader yet waited for after
  // `waiting` is called. False, with the reason, when it cannot be written.
  bool open(const std::string& path, std::string& reason, const std::function<void()>& waiting = {});
  // The file whole in its place, or every line through the pipe; false
  // when any writing failed (a full disk, a closed pipe), with failure().
  bool close();
  [[nodiscard]] const std::string& failure() const { return failure_; }

  void stepEnded(const orbit::StepEnd& step) override;

 private:
  void put(std::string_view line);

  machine::ReplacedFile file_;
  std::unique_ptr<machine::FileWriter> pipe_;
  machine::FileHandle pipeHandle_ = -1;
  bool ownsPipe_ = false;
  std::string failure_;
};

}  // namespace attractor::sim
