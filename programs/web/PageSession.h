#pragma once
// The page's kept sessions: every live run is kept as it is played (the
// page's "Keep this session" takes it), and a page opened with a kept
// session (its link, or a session file opened) plays it back first.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "machine/session/SessionPlayer.h"
#include "machine/session/SessionRecorder.h"
#include "programs/KeptSessionFile.h"

namespace attractor {

class PageSession {
 public:
  // The session the page was opened with; text that is refused is said in
  // one line and the page plays live, a session cut short is said to be.
  void offer(const std::string& text, std::string& notice);

  // The machine for the next run, with that run's settings: a player for
  // the offered session (once), otherwise a recorder of the live run.
  machine::Machine& begin(machine::Machine& real, bool& clearEachPass, std::int64_t& statementNanos,
                          const std::string& speed);
  // After the run: whether a playback parted from its session.
  bool end();

  // The session as kept so far (or the one being played); empty before a run.
  [[nodiscard]] std::string keptText() const;
  // The live run's journal since the last call (after the run, its last
  // text, with the end line, once); "" during a playback.
  [[nodiscard]] std::string journalSince() {
    return recorder_ ? recorder_->journalSince() : std::exchange(journalEnd_, {});
  }
  void togglePause() {
    if (player_) {
      player_->togglePause();
    }
  }

 private:
  std::string offeredText_;
  std::optional<KeptSession> offered_;
  std::unique_ptr<machine::SessionPlayer> player_;
  std::unique_ptr<machine::SessionRecorder> recorder_;
  std::string lastText_;
  std::string journalEnd_;
};

}  // namespace attractor
