// The trace's decimals: the project's writer against the C library's
// "%.21Lg" on the same values (where long double is the x87 format), for
// the orbiters' ordinary values and for values near the top of the range,
// and whole trace lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "programs/sim/DecimalText.h"
#include "programs/sim/StepTrace.h"

namespace {

using attractor::services::RealBits;

// Values with random significands and exponent fields from low to high.
std::vector<RealBits> values(int lowExponent, int highExponent) {
  std::mt19937_64 random(5);
  std::vector<RealBits> out(4096);
  for (RealBits& bits : out) {
    const auto span = static_cast<std::uint64_t>(highExponent - lowExponent + 1);
    const auto exponent = static_cast<std::uint16_t>(lowExponent + static_cast<int>(random() % span));
    const std::uint16_t sign = (random() & 1) != 0 ? 0x8000 : 0;
    bits = {static_cast<std::uint16_t>(sign | exponent), random() | (std::uint64_t{1} << 63)};
  }
  return out;
}

// Coordinates of a few hundred (the orbiters' range), and near 1e4931.
const std::vector<RealBits>& ordinary() {
  static const std::vector<RealBits> kValues = values(16383 - 30, 16383 + 8);
  return kValues;
}
const std::vector<RealBits>& huge() {
  static const std::vector<RealBits> kValues = values(0x7FFE - 20, 0x7FFE);
  return kValues;
}

void projectWriter(benchmark::State& state, const std::vector<RealBits>& bits) {
  char text[attractor::sim::kShortTextBytes];
  std::size_t i = 0;
  for (auto _ : state) {
    char* const end = attractor::sim::writeSignificantDigits(bits[i++ % bits.size()], 21, text);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
}
void traceDecimalOrdinary(benchmark::State& state) {
  projectWriter(state, ordinary());
}
void traceDecimalNearTheTop(benchmark::State& state) {
  projectWriter(state, huge());
}
BENCHMARK(traceDecimalOrdinary);
BENCHMARK(traceDecimalNearTheTop);

#if defined(__x86_64__)
void cLibrary(benchmark::State& state, const std::vector<RealBits>& bits) {
  std::vector<long double> reals(bits.size());
  for (std::size_t i = 0; i < bits.size(); ++i) {
    std::memcpy(&reals[i], &bits[i].significand, 8);
    std::memcpy(reinterpret_cast<char*>(&reals[i]) + 8, &bits[i].signAndExponent, 2);  // NOLINT
  }
  char text[64];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.21Lg", reals[i++ % reals.size()]));
    benchmark::ClobberMemory();
  }
}
void cLibraryOrdinary(benchmark::State& state) {
  cLibrary(state, ordinary());
}
void cLibraryNearTheTop(benchmark::State& state) {
  cLibrary(state, huge());
}
BENCHMARK(cLibraryOrdinary);
BENCHMARK(cLibraryNearTheTop);
#endif

// A whole trace line (seven decimals, the distance's square root, the
// counters), written to a new file that is dropped at the end.
void traceLine(benchmark::State& state, const std::vector<RealBits>& bits) {
  attractor::sim::StepTrace trace;
  std::string error;
  if (!trace.open((std::filesystem::temp_directory_path() / "trace-line-bench.tsv").string(), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  using attractor::services::realFromBits;
  attractor::orbit::OrbiterPair pair;
  std::size_t i = 0;
  int step = 0;
  for (auto _ : state) {
    const auto next = [&] {
      const RealBits& b = bits[i++ % bits.size()];
      return realFromBits(b.signAndExponent, b.significand);
    };
    pair.orbiterA.x = next();
    pair.orbiterA.y = next();
    pair.orbiterA.z = next();
    pair.orbiterB.x = next();
    pair.orbiterB.y = next();
    pair.orbiterB.z = next();
    ++step;
    trace.stepEnded({1, 1, step, step * std::int64_t{1'000'000}, pair});
  }
}
void traceLineOrdinary(benchmark::State& state) {
  traceLine(state, ordinary());
}
void traceLineNearTheTop(benchmark::State& state) {
  traceLine(state, huge());
}
BENCHMARK(traceLineOrdinary);
BENCHMARK(traceLineNearTheTop);

}  // namespace
