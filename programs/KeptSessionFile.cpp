/*
 * Turns a kept session, from text or from a file, into a KeptSession to play, or into one line of
 * refusal. The file route reads a bounded number of bytes and hands them to the text route, which
 * leaves the format to readSessionForPlayback. A refusal gains its place on the way out: first the
 * line number, then the path.
 */
#include "programs/KeptSessionFile.h"

#include "machine/files/BoundedRead.h"
#include "machine/session/SessionReader.h"
#include "services/time/Pace.h"

namespace attractor {

std::variant<KeptSession, std::string> readKeptSession(std::string_view text) {
  // Checked here too, since a text can arrive without passing through readBounded.
  if (text.size() > machine::kMostBytesRead) {
    return tooLargeSession();
  }
  auto read = machine::readSessionForPlayback(text);
  if (const auto* refusal = std::get_if<machine::SessionRefusal>(&read)) {
    return refusal->lineNumber == 0 ? refusal->message
                                    : "line " + std::to_string(refusal->lineNumber) + ": " + refusal->message;
  }
  auto& session = std::get<machine::SessionForPlayback>(read);
  KeptSession kept;
  kept.layers = session.settings.layers;
  kept.timeOfDayAtStartSeconds = static_cast<double>(session.settings.startNanosOfDay) / 1e9;
  // The reader took the speed only if it reads.
  kept.statementNanos =
      services::statementNanosForSpeed(session.settings.speed).value_or(services::kDefaultStatementNanos);
  kept.inputs = std::move(session.inputs);
  kept.lates = std::move(session.lates);
  kept.cutAtLine = session.cutAtLine;
  // endNanos stays empty for a whole session.
  if (session.cutAtLine != 0) {
    kept.endNanos = session.endNanos;
  }
  return kept;
}

std::string partedNote() {
  return "the playback parted from the session (it was kept by a program that decides differently) and was ended "
         "there";
}

std::string tooLargeSession() {
  return std::string("the session is larger than ") + machine::kMostBytesReadText + ", more than any kept session";
}

std::variant<KeptSession, std::string> readKeptSessionFile(const std::string& path) {
  std::string bytes;
  std::string reason;
  switch (machine::readBounded(path, bytes, reason)) {
    case machine::ReadOutcome::failed:
      return "cannot read the kept session " + path + " (" + reason + ")";
    case machine::ReadOutcome::tooLarge:
      return path + ": " + tooLargeSession();
    case machine::ReadOutcome::whole:
      break;
  }
  auto read = readKeptSession(bytes);
  // The path goes in raw, so the caller must make the line terminal-safe.
  if (auto* refusal = std::get_if<std::string>(&read)) {
    return path + ": " + *refusal;
  }
  return read;
}

}  // namespace attractor
