#include "programs/sim/StepTrace.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace attractor::sim {

namespace {
constexpr std::size_t kBufferBytes = 1 << 20;  // no flush per line
}  // namespace

bool StepTrace::open(const std::string& path, std::string& error) {
  if (path == "-") {
    file_ = stdout;
  } else {
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
      error = "cannot write the trace " + path + " (" + std::strerror(errno) + ")";
      return false;
    }
    ownsFile_ = true;
  }
  std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
  std::fputs("run\tpass\tstep\ttime\txA\tyA\tzA\txB\tyB\tzB\tdistance\n", file_);
  return true;
}

StepTrace::~StepTrace() {
  close();
}

bool StepTrace::close() {
  if (file_ == nullptr) {
    return !failed_;
  }
  failed_ |= std::fflush(file_) != 0 || std::ferror(file_) != 0;
  if (ownsFile_) {
    failed_ |= std::fclose(file_) != 0;
  }
  file_ = nullptr;
  return !failed_;
}

void StepTrace::stepEnded(const orbit::StepEnd& step) {
  const orbit::Orbiter& a = step.orbiters.orbiterA;
  const orbit::Orbiter& b = step.orbiters.orbiterB;
  // In extended precision, as the orbiters are.
  const long double dx = a.x - b.x;
  const long double dy = a.y - b.y;
  const long double dz = a.z - b.z;
  const long double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // 21 significant digits read back to the same 64-bit significand.
  std::fprintf(file_, "%d\t%d\t%d\t%.9f\t%.21Lg\t%.21Lg\t%.21Lg\t%.21Lg\t%.21Lg\t%.21Lg\t%.21Lg\n", step.run, step.pass,
               step.step, static_cast<double>(step.machineNanos) / 1e9, a.x, a.y, a.z, b.x, b.y, b.z, distance);
}

}  // namespace attractor::sim
