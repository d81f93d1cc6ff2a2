#include "programs/KeptSessionFile.h"

#include "programs/sim/SimScript.h"
#include "services/time/Pace.h"

namespace attractor {

std::variant<KeptSession, std::string> readKeptSession(std::istream& in) {
  auto parsed = sim::parseSessionScript(in);
  if (const auto* error = std::get_if<sim::ScriptError>(&parsed)) {
    return "line " + std::to_string(error->lineNumber) + ": " + error->message;
  }
  const sim::Script& script = std::get<sim::Script>(parsed);
  if (!script.session) {
    return std::string("not a kept session: it has no session line");
  }
  KeptSession kept;
  kept.layers = script.session->layers;
  kept.timeOfDayAtStartSeconds = static_cast<double>(script.session->startNanosOfDay) / 1e9;
  // The reader took the speed only if it reads.
  kept.statementNanos =
      services::statementNanosForSpeed(script.session->speed).value_or(services::kDefaultStatementNanos);
  for (const sim::ScriptLine& line : script.lines) {
    if (const auto* input = std::get_if<machine::SessionInput>(&line.action)) {
      kept.inputs.push_back({line.atNanos, *input});
    } else if (const auto* late = std::get_if<sim::LateReading>(&line.action)) {
      kept.lates.push_back({line.atNanos, late->ordinal, late->lateNanos});
    }
  }
  return kept;
}

}  // namespace attractor
