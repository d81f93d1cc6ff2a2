/*
 * Records a session through a journal file written by a second thread while the logic runs. The
 * calls go in order: begin claims the journal, follow starts the flusher, and keep joins it before
 * finishing the file. The two threads share file_ and failed_ without a lock, so the owner may
 * touch them only before the flusher starts or after stopFollowing.
 */
#include "programs/SessionKeeper.h"

#include <iostream>

#include "programs/TerminalText.h"

namespace attractor {

SessionKeeper::~SessionKeeper() {
  stopFollowing();
}

std::string SessionKeeper::journalOf(const std::string& target) {
  return machine::systemFileCalls().finalTarget(target) + ".journal";
}

bool SessionKeeper::begin(const std::string& target, std::string& refusal) {
  target_ = target;
  journal_ = journalOf(target);
  std::string ignored;
  // Tested before open, so an earlier journal is refused rather than overwritten.
  if (machine::systemFileCalls().kindOf(journal_, ignored) != machine::NameKind::missing) {
    refusal = "the journal of an earlier session is in the way: " + terminalSafe(journal_) +
              " (play it or keep it under another name, then remove it)";
    return false;
  }
  if (!file_.open(target, journal_)) {
    refusal = "cannot write the session to " + terminalSafe(target) + " (" + file_.reason() + ")";
    return false;
  }
  return true;
}

void SessionKeeper::follow(machine::SessionRecorder& recorder) {
  // Set before the thread starts, because flushLoop uses it at once.
  recorder_ = &recorder;
  flusher_ = std::thread([this] { flushLoop(); });
}

void SessionKeeper::flushLoop() {
  while (!stop_.load()) {
    recorder_->awaitInput(kMostBetweenFlushesNanos);
    file_.write(recorder_->journalSince());
    if (!file_.syncToDisk()) {
      // Said now, while the user plays; the end says it again.
      std::cerr << program_ << ": the session's journal cannot be written to " << terminalSafe(journal_) << " ("
                << file_.reason() << "); the session is kept only if it can be written at the end\n";
      failed_ = true;
      return;
    }
  }
}

void SessionKeeper::stopFollowing() {
  // False when follow never ran or the thread is already joined, so the destructor may call this
  // again after keep.
  if (flusher_.joinable()) {
    stop_.store(true);
    // Wakes the flusher after stop_ is set; otherwise the join could wait out the half second.
    recorder_->wakeJournal();
    flusher_.join();
  }
}

bool SessionKeeper::keep(std::string& refusal) {
  stopFollowing();
  if (!failed_) {
    file_.write(recorder_->journalEnd());
    if (file_.commit()) {
      return true;
    }
    refusal = "cannot write the session to " + terminalSafe(target_) + " (" + file_.reason() + ")";
    if (std::string ignored; machine::systemFileCalls().kindOf(journal_, ignored) == machine::NameKind::regular) {
      refusal += "; what was written is in " + terminalSafe(journal_);
    }
    return false;
  }
  // The journal failed: the whole session once more, in a file of its own;
  // what the journal holds stays if that fails too.
  if (std::string reason; !machine::replaceFile(target_, recorder_->sessionText(), reason)) {
    refusal = "cannot write the session to " + terminalSafe(target_) + " (" + reason +
              "); what its journal took is in " + terminalSafe(journal_);
    return false;
  }
  // Reached after the target is written, so the journal is given up last.
  file_.abandon();
  return true;
}

}  // namespace attractor
