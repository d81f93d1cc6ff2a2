/*
 * Gives each run either a player for the offered session or a recorder of live play, and keeps the
 * run's text afterwards. The order is offer(), begin(), the run, then end(), which destroys the
 * machine begin() returned.
 */
#include "programs/web/PageSession.h"

#include "machine/session/SessionReader.h"

namespace attractor {

void PageSession::offer(const std::string& text, std::string& notice) {
  auto read = readKeptSession(text);
  if (auto* refused = std::get_if<std::string>(&read)) {
    notice = "the kept session is refused (" + *refused + "); playing live";
    return;
  }
  // Reached only by text that was accepted; a refusal leaves any earlier offer standing.
  offered_ = std::move(std::get<KeptSession>(read));
  offeredText_ = text;
  if (offered_->cutAtLine != 0) {
    notice = machine::cutShortNote(offered_->cutAtLine);
  }
}

machine::Machine& PageSession::begin(machine::Machine& real, bool& clearEachPass, std::int64_t& statementNanos,
                                     const std::string& speed) {
  if (offered_) {
    clearEachPass = !offered_->layers;
    statementNanos = offered_->statementNanos;
    player_ =
        std::make_unique<machine::SessionPlayer>(real, offered_->timeOfDayAtStartSeconds, std::move(offered_->inputs),
                                                 std::move(offered_->lates), offered_->endNanos);
    // Its inputs have been moved into the player, so the offer is cleared and the next run is
    // live.
    offered_.reset();
    return *player_;
  }
  recorder_ = std::make_unique<machine::SessionRecorder>(real, clearEachPass ? "attractor" : "attractor-layers",
                                                         speed.empty() ? "1" : speed);
  return *recorder_;
}

bool PageSession::end() {
  // The text, journal end and parted flag must be read before the resets below destroy their
  // sources.
  lastText_ = keptText();
  if (recorder_) {
    journalEnd_ = recorder_->journalEnd();
  }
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
