/*
 * A parsed session waits in offered_ until begin turns it into a player; with none waiting, begin
 * makes a recorder. The machine it returns is owned here and destroyed by end, so the run must be
 * over by then. The session's text outlives both.
 */
#include "programs/web/PageSession.h"

#include <sstream>

namespace attractor {

void PageSession::offer(const std::string& text, std::string& refusal) {
  std::istringstream in(text);
  auto read = readKeptSession(in);
  if (auto* refused = std::get_if<std::string>(&read)) {
    refusal = "the kept session is refused (" + *refused + "); playing live";
    return;
  }
  offered_ = std::move(std::get<KeptSession>(read));
  offeredText_ = text;
}

machine::Machine& PageSession::begin(machine::Machine& real, bool& clearEachPass, std::int64_t& statementNanos,
                                     const std::string& speed) {
  if (offered_) {
    // The kept session's settings replace the caller's; a live run leaves them as passed.
    clearEachPass = !offered_->layers;
    statementNanos = offered_->statementNanos;
    player_ = std::make_unique<machine::SessionPlayer>(real, offered_->timeOfDayAtStartSeconds,
                                                       std::move(offered_->inputs), std::move(offered_->lates));
    // Its inputs were moved out, and emptying it makes the next begin record.
    offered_.reset();
    return *player_;
  }
  recorder_ = std::make_unique<machine::SessionRecorder>(real, clearEachPass ? "attractor" : "attractor-layers",
                                                         speed.empty() ? "1" : speed);
  return *recorder_;
}

bool PageSession::end() {
  // Must come before the resets, because keptText reads the player or recorder.
  lastText_ = keptText();
  const bool parted = player_ && player_->parted();
  player_.reset();
  recorder_.reset();
  return parted;
}

std::string PageSession::keptText() const {
  if (player_) {
    return offeredText_;
  }
  return recorder_ ? recorder_->sessionText() : lastText_;
}

}  // namespace attractor
