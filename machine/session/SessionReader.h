#pragma once
// Reads kept sessions (SessionFormat.h), line by line, for every program
// that replays them: the session's own lines and the waits are taken here,
// and each line of another kind is left to the caller (the simulator's
// keys and dumps). A session is taken whole and unchanged, or cut short
// (a journal left by a crash) up to its last whole line; an edited line, a
// line taken out or added, or a newer version is refused with the line
// that says so.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "machine/session/SessionFormat.h"

namespace attractor::machine {

// A line of a script's text: its number (from 1) and its text without the
// line end; not whole when the text ends inside it.
struct TextLine {
  int number = 0;
  std::string_view text;
  bool whole = true;
};
std::vector<TextLine> linesOf(std::string_view text);

// A line's command word and the rest after the blanks and tabs that follow
// it (a carriage return at its end dropped); nothing for a blank or a
// comment line.
struct LineWords {
  std::string word;
  std::string rest;
  std::string typed;  // the rest after only the one blank or tab that ends the word
};
std::optional<LineWords> wordsOf(std::string_view line);

// What a kept session sets for the whole run.
struct SessionSettings {
  bool layers = false;
  std::int64_t startNanosOfDay = 0;
  std::string speed;
};

// A line the replay acts on, at its moment.
struct SessionEvent {
  int lineNumber = 0;
  std::int64_t atNanos = 0;
  std::variant<SessionInput, SessionLate> what;
};

class SessionReader {
 public:
  enum class Outcome : std::uint8_t {
    taken,    // a line of the session's, or a wait
    theirs,   // the caller's to read, at now()
    refused,  // see refusal()
  };
  // One line, with its number; `whole` false for a last line cut short.
  Outcome read(const LineWords& line, int number, bool whole);
  // The line just taken, when the replay acts on it.
  [[nodiscard]] const std::optional<SessionEvent>& event() const { return event_; }
  [[nodiscard]] const std::string& refusal() const { return refusal_; }
  // After the last line (numbered `lines`): a session without its end line
  // was cut short there.
  void finish(int lines);

  [[nodiscard]] std::int64_t now() const { return now_; }
  [[nodiscard]] bool isSession() const { return started_; }
  [[nodiscard]] const SessionSettings& settings() const { return settings_; }
  // The first line of the session that is not there whole; 0 for a whole one.
  [[nodiscard]] int cutAtLine() const { return cutAt_; }

 private:
  Outcome refuse(std::string why);
  Outcome sessionLine(const LineWords& line);
  Outcome setting(const LineWords& line);
  Outcome wait(const std::string& rest);
  Outcome input(const std::string& rest, int number);
  Outcome late(const std::string& rest, int number);
  Outcome counted(const LineWords& line);
  // A last line cut short: dropped where it is a part of one the writer
  // wrote, read as it stands where it cannot be.
  [[nodiscard]] bool cutHere(const LineWords& line) const;
  [[nodiscard]] bool settingsRead() const { return haveProgram_ && haveClock_ && haveSpeed_; }

  std::int64_t now_ = 0;
  bool started_ = false;
  bool ended_ = false;
  bool haveProgram_ = false;
  bool haveClock_ = false;
  bool haveSpeed_ = false;
  bool otherLines_ = false;  // lines of the script's before the session line
  int cutAt_ = 0;
  SessionSettings settings_;
  SessionChecksum checksum_;
  std::optional<SessionEvent> event_;
  std::string refusal_;
};

// The one line that says a session was cut short, and where.
std::string cutShortNote(int line);

// A kept session read whole for playback on a real machine (dump lines
// passed over), or the line that says why it is refused.
struct SessionForPlayback {
  SessionSettings settings;
  std::vector<TimedInput> inputs;
  std::vector<SessionLate> lates;
  int cutAtLine = 0;
  std::int64_t endNanos = 0;  // the moment of its last line
};
struct SessionRefusal {
  int lineNumber = 0;  // 0 when it is the whole text's
  std::string message;
};
std::variant<SessionForPlayback, SessionRefusal> readSessionForPlayback(std::string_view text);

}  // namespace attractor::machine
