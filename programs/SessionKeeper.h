#pragma once
// Keeps a session recorded in the window so that nothing of it is lost at
// its ends. While it records, its journal beside the target (TARGET.journal)
// takes each input as it is handed over and the clock at least every half
// second, each time on the disk itself, so that a crash, SIGKILL or a power
// loss keeps all but the last moments (the journal is a session cut short:
// every program replays it). At a normal end the journal gets the end line
// and becomes the session by a rename over the target; an earlier session
// there stays whole until then, and after any failure.
#include <atomic>
#include <string>
#include <thread>

#include "machine/files/ReplacedFile.h"
#include "machine/session/SessionRecorder.h"

namespace attractor {

class SessionKeeper {
 public:
  static constexpr std::int64_t kMostBetweenFlushesNanos = 500'000'000;

  // `program` names the program in what is said while it records.
  explicit SessionKeeper(std::string program) : program_(std::move(program)) {}
  ~SessionKeeper();
  SessionKeeper(const SessionKeeper&) = delete;
  SessionKeeper& operator=(const SessionKeeper&) = delete;

  // The journal's name for a target.
  static std::string journalOf(const std::string& target);
  // Before the window opens: the journal begun beside the target; false
  // with the one line that says why not (the target cannot be replaced,
  // or a journal an earlier session left is in the way).
  bool begin(const std::string& target, std::string& refusal);
  // Journals what the recorder writes, on a thread of its own.
  void follow(machine::SessionRecorder& recorder);
  // Once the logic has ended: the session made whole and put at the
  // target; false with the one line that says why not (and where what
  // was written is).
  bool keep(std::string& refusal);

 private:
  void flushLoop();
  void stopFollowing();

  std::string program_;
  std::string target_;
  std::string journal_;
  machine::ReplacedFile file_;
  machine::SessionRecorder* recorder_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread flusher_;
  bool failed_ = false;  // the flusher's, read after it is joined
};

}  // namespace attractor
