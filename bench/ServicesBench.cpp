// The services on the hot paths of the logic: the statement boundary, the
// key poll and the text writes of one title screen.
#include <benchmark/benchmark.h>

#include "machine/virtual/VirtualMachine.h"
#include "services/Services.h"

namespace {

using attractor::machine::VirtualMachine;
using attractor::services::Services;

// Declaration order matters: s is built on vm, so vm must come first, and it is then destroyed
// last. Key 1 gets an empty handler and is armed, so the boundary is timed with a trap set, as
// ProgramFlow::startUp leaves it.
struct Started {
  VirtualMachine vm{0, INT64_MAX};
  Services s{vm, attractor::services::kMaxSpeedStatementNanos, nullptr};
  Started() {
    s.startServices();
    s.trapExitKey(1, [] {});
    s.armExitKey(1);
  }
};

void checkExitKey(benchmark::State& state) {
  Started started;
  for (auto _ : state) {
    started.s.checkExitKey();
  }
}
BENCHMARK(checkExitKey);

// Nothing here presses a key, so each poll takes the path that finds none, as in a menu left
// waiting.
void readKeyOnAnEmptyQueue(benchmark::State& state) {
  Started started;
  for (auto _ : state) {
    benchmark::DoNotOptimize(started.s.readKey());
  }
}
BENCHMARK(readKeyOnAnEmptyQueue);

void titleScreenTextWrites(benchmark::State& state) {
  Started started;
  Services& s = started.s;
  struct Line {
    std::int16_t row, column;
    const char* text;
  };
  static constexpr Line kLines[] = {{7, 21, "The Remarkable Warbling Chaos Pairs!"},
                                    {10, 30, "by:   Veltrantobium"},
                                    {15, 29, "http://www.example.org/chaospairs.htm"},
                                    {18, 30, "Hit any key to start"}};
  // One iteration writes all four lines with writeLine's order of statements, a boundary before
  // each: 4 lines of 4 make 16 checks. The screen is not cleared in between, so later iterations
  // write over the same cells.
  for (auto _ : state) {
    for (const Line& line : kLines) {
      s.checkExitKey();
      s.locate(line.row, line.column);
      s.checkExitKey();
      s.setColour(s.roundToInt16(s.randomBrightColour()));
      s.checkExitKey();
      s.printText(line.text);
      s.checkExitKey();
      s.newLine();
    }
  }
}
BENCHMARK(titleScreenTextWrites);

}  // namespace

BENCHMARK_MAIN();
