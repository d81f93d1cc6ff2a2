#include "programs/sim/StepTrace.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "programs/sim/DecimalText.h"

namespace attractor::sim {

namespace {
// The time in seconds with nine decimals, as "%.9f" writes nanos / 1e9: from
// the whole nanoseconds where the double's quotient is within half a
// nanosecond of them (below 10^15 ns), else through the double.
char* writeSeconds(std::int64_t nanos, char* at, char* end) {
  constexpr std::int64_t kWhole = 1'000'000'000;
  if (nanos >= 0 && nanos < 1'000'000'000'000'000) {
    const auto whole = std::to_chars(at, end, nanos / kWhole);
    if (whole.ptr == end) {
      return end;  // no room left in the line (it has room for any time)
    }
    at = whole.ptr;
    *at++ = '.';
    char fraction[16];
    const char* const last = std::to_chars(fraction, fraction + sizeof fraction, nanos % kWhole + kWhole).ptr;
    const std::size_t length = static_cast<std::size_t>(last - fraction) - 1;  // without the leading 1
    std::memcpy(at, fraction + 1, length);
    return at + length;
  }
  const int written = std::snprintf(at, static_cast<std::size_t>(end - at), "%.9f", static_cast<double>(nanos) / 1e9);
  return at + (written > 0 ? written : 0);
}

}  // namespace

bool StepTrace::open(const std::string& path, std::string& reason, const std::function<void()>& waiting) {
  const machine::FileCalls& calls = machine::systemFileCalls();
  std::string what;
  if (path == "-") {
    pipeHandle_ = calls.standardOutput();
  } else if (calls.kindOf(path, what) == machine::NameKind::pipe) {
    bool noReader = false;
    if (!calls.openPipe(path, false, pipeHandle_, noReader, reason)) {
      if (!noReader) {
        return false;
      }
      if (waiting) {
        waiting();
      }
      if (!calls.openPipe(path, true, pipeHandle_, noReader, reason)) {
        return false;
      }
    }
    ownsPipe_ = true;
  } else if (!file_.open(path)) {
    reason = file_.reason();
    return false;
  }
  if (pipeHandle_ >= 0) {
    pipe_ = std::make_unique<machine::FileWriter>(calls, pipeHandle_);
  }
  put("run\tpass\tstep\ttime\txA\tyA\tzA\txB\tyB\tzB\tdistance\n");
  return true;
}

StepTrace::~StepTrace() {
  std::string ignored;
  if (ownsPipe_) {
    machine::systemFileCalls().closeFile(pipeHandle_, ignored);
  }
}

void StepTrace::put(std::string_view line) {
  if (pipe_ != nullptr) {
    pipe_->write(line);
  } else {
    file_.write(line);
  }
}

bool StepTrace::close() {
  std::string& reason = failure_;
  if (pipe_ == nullptr) {
    if (file_.commit()) {
      return true;
    }
    reason = file_.reason();
    return false;
  }
  bool whole = pipe_->flush();
  reason = pipe_->reason();
  if (ownsPipe_) {
    ownsPipe_ = false;
    std::string closing;
    if (!machine::systemFileCalls().closeFile(pipeHandle_, closing) && whole) {
      whole = false;
      reason = closing;
    }
  }
  pipe_.reset();
  return whole;
}

void StepTrace::stepEnded(const orbit::StepEnd& step) {
  const orbit::Orbiter& a = step.orbiters.orbiterA;
  const orbit::Orbiter& b = step.orbiters.orbiterB;
  // In extended precision, as the orbiters are.
  const services::Real dx = a.x - b.x;
  const services::Real dy = a.y - b.y;
  const services::Real dz = a.z - b.z;
  const services::Real distance = services::squareRoot(dx * dx + dy * dy + dz * dz);
  // One write a line: the stream's lock is taken once.
  char line[256];
  char* at = line;
  for (const int count : {step.run, step.pass, step.step}) {
    at = std::to_chars(at, line + sizeof line, count).ptr;
    *at++ = '\t';
  }
  at = writeSeconds(step.machineNanos, at, line + sizeof line);
  // 21 significant digits read back to the same 64-bit significand.
  for (const services::Real value : {a.x, a.y, a.z, b.x, b.y, b.z, distance}) {
    *at++ = '\t';
    at = writeSignificantDigits(services::bitsOf(value), 21, at);
  }
  *at++ = '\n';
  put(std::string_view(line, static_cast<std::size_t>(at - line)));
}

}  // namespace attractor::sim
