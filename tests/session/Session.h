#pragma once
// A whole program run on the virtual machine, in-process: keys in at given
// virtual times, screens and status out.
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "flow/ProgramFlow.h"
#include "machine/virtual/VirtualMachine.h"
#include "services/ProgramEnd.h"
#include "services/Services.h"

namespace attractor::testing {

inline constexpr int kStatusCutOff = -1;

class Session {
 public:
  explicit Session(double clockSeconds = 0, double limitSeconds = 60, bool clearEachPass = true)
      : vm_(clockSeconds, static_cast<std::int64_t>(limitSeconds * 1e9)),
        services_(vm_, services::kDefaultStatementNanos, &errors_),
        flow_(services_, clearEachPass) {}

  // Presses keys (by make code, optional modifiers) at a virtual time.
  void press(double atSeconds, std::initializer_list<std::uint8_t> makeCodes, machine::Modifiers mods = {}) {
    std::vector<std::uint8_t> codes(makeCodes);
    vm_.schedule(at(atSeconds), machine::VirtualMachine::ActionKind::input, [codes, mods](machine::VirtualMachine& m) {
      for (auto code : codes) {
        m.pressKey(code, mods);
      }
    });
  }
  // Types text from a virtual time on, a key every 20 ms ('\n' is Enter);
  // returns the time after the last key.
  double type(double atSeconds, std::string_view text) {
    for (const char c : text) {
      if (c == '\n') {
        press(atSeconds, {28});
      } else {
        const auto key = machine::keyForCharacter(c);
        press(atSeconds, {key->makeCode}, machine::Modifiers{key->shift, false, false});
      }
      atSeconds += 0.02;
    }
    return atSeconds;
  }
  // The same on the numeric keypad (digits, '.', '-', '+', '\n' as its
  // Enter), with Num Lock as the virtual keyboard has it (on at start).
  double typeOnKeypad(double atSeconds, std::string_view text) {
    for (const char c : text) {
      const std::string name = c == '\n' ? "KPEnter" : std::string("KP") + c;
      const auto key = machine::keyForName(name);
      vm_.schedule(at(atSeconds), machine::VirtualMachine::ActionKind::input,
                   [code = key->makeCode](machine::VirtualMachine& m) { m.pressKey(code, {}, true); });
      atSeconds += 0.02;
    }
    return atSeconds;
  }
  // Takes a copy of the display at a virtual time (or at the end, if the program ended first).
  machine::DisplaySnapshot& snapshotAt(double atSeconds) {
    snapshots_.push_back(std::make_unique<machine::DisplaySnapshot>());
    machine::DisplaySnapshot* target = snapshots_.back().get();
    vm_.schedule(at(atSeconds), machine::VirtualMachine::ActionKind::observation,
                 [target](machine::VirtualMachine& m) { m.display().snapshot(*target, true); });
    return *target;
  }
  void closeAt(double atSeconds) {
    vm_.schedule(at(atSeconds), machine::VirtualMachine::ActionKind::input,
                 [](machine::VirtualMachine& m) { m.requestClose(); });
  }

  // Runs the program to its end; the exit status, or kStatusCutOff at the limit.
  int run() {
    int status = kStatusCutOff;
    try {
      flow_.run();
    } catch (const services::ProgramEnd& end) {
      status = end.status;
    } catch (const machine::VirtualTimeLimitReached&) {
    }
    vm_.runRemainingObservations();
    return status;
  }

  // The text of a row (1-based) of a snapshot, as raw codes.
  static std::string row(const machine::DisplaySnapshot& s, int row) {
    std::string text;
    for (int col = 0; col < machine::kTextColumns; ++col) {
      text += static_cast<char>(s.cells[static_cast<std::size_t>((row - 1) * machine::kTextColumns + col)].code);
    }
    return text;
  }
  static std::uint8_t attribute(const machine::DisplaySnapshot& s, int row, int column) {
    return s.cells[static_cast<std::size_t>((row - 1) * machine::kTextColumns + column - 1)].attribute;
  }
  // The row as shown, with trailing blanks removed.
  static std::string trimmedRow(const machine::DisplaySnapshot& s, int r) {
    std::string text = row(s, r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  static bool blank(const machine::DisplaySnapshot& s) {
    for (int r = 1; r <= machine::kTextRows; ++r) {
      if (!trimmedRow(s, r).empty())
        return false;
    }
    return true;
  }

  machine::VirtualMachine& vm() { return vm_; }
  services::Services& services() { return services_; }
  flow::ProgramFlow& flow() { return flow_; }
  std::string errors() const { return errors_.str(); }

 private:
  static std::int64_t at(double seconds) { return static_cast<std::int64_t>(seconds * 1e9); }

  machine::VirtualMachine vm_;
  std::ostringstream errors_;
  services::Services services_;
  flow::ProgramFlow flow_;
  std::vector<std::unique_ptr<machine::DisplaySnapshot>> snapshots_;
};

// Make codes of the keys the sessions press.
namespace keys {
inline constexpr std::uint8_t kEsc = 1, k1 = 2, k2 = 3, k3 = 4, k4 = 5, k0 = 11, kEnter = 28;
inline constexpr std::uint8_t kS = 31, kF = 33, kX = 45, kQ = 16, kUp = 72, kF1 = 59, kF2 = 60;
inline constexpr std::uint8_t kBreak = 70;
}  // namespace keys

}  // namespace attractor::testing
