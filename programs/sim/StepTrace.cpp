#include "programs/sim/StepTrace.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "programs/sim/DecimalText.h"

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
  const services::Real dx = a.x - b.x;
  const services::Real dy = a.y - b.y;
  const services::Real dz = a.z - b.z;
  const services::Real distance = services::squareRoot(dx * dx + dy * dy + dz * dz);
  // 21 significant digits read back to the same 64-bit significand.
  std::fprintf(file_, "%d\t%d\t%d\t%.9f", step.run, step.pass, step.step, static_cast<double>(step.machineNanos) / 1e9);
  for (const services::Real value : {a.x, a.y, a.z, b.x, b.y, b.z, distance}) {
    const std::string text = significantDigits(services::bitsOf(value), 21);
    std::fputc('\t', file_);
    std::fwrite(text.data(), 1, text.size(), file_);
  }
  std::fputc('\n', file_);
}

}  // namespace attractor::sim
