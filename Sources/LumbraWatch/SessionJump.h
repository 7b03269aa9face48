// Takes the user to a session from lumbra-watch's table. When a tmux or
// Herdr pane hosts the session's agent, that pane is focused: tmux selects
// its window and pane and switches the client the user last worked in
// (the most recently active client of that server) to it; Herdr focuses
// it through its own command. Otherwise, as lumbra-watch cannot raise
// another program's window, it says where the session runs: jump
// resolution's application (a terminal, reached directly or through an
// attached multiplexer client) and the session's folder, or resolution's
// own hint ("No window (sshd)", "No matching local agent", ...).
//
// Guarantees: only listings and focus commands run; a pane that cannot be
// focused is described instead; the line holds outside text (process
// names, folders) sanitized for a terminal. A jump takes one survey of the
// panes (PaneSurvey.h) and blocks while tmux or herdr run.
//
//   const JumpOutcome outcome = SessionJump(Surroundings::machine(environment, home)).jump(session, sessions);
//   if (outcome.result == JumpOutcome::Result::described) show(outcome.line);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Jump/JumpTarget.h"
#include "PaneSurvey.h"
#include "Sessions/AgentSession.h"

namespace vessamire::watch {

struct JumpOutcome {
  enum class Result {
    focused,    // the pane hosting the agent is now in front in its multiplexer
    described,  // `line` says where the session runs
  };
  Result result = Result::described;
  // Empty when focused.
  std::string line;

  bool operator==(const JumpOutcome&) const = default;
};

class SessionJump {
 public:
  explicit SessionJump(Surroundings surroundings) : surroundings_(std::move(surroundings)) {}

  // `sessions`: every session shown (others' claims on agents count);
  // `session` is added when missing.
  [[nodiscard]] JumpOutcome jump(const AgentSession& session, const std::vector<AgentSession>& sessions) const;

  // Where the session runs, from its jump resolution over `table`:
  // "Runs in kitty: ~/work/app", "Runs in tmux in kitty: ~/work/app",
  // "No window (sshd): ~/work/app", "Session has no directory". The folder
  // is written with "~" for `home`. Pure.
  [[nodiscard]] static std::string whereItRuns(const AgentSession& session, const JumpResolution& resolution,
                                               const ProcessTable& table, const std::string& home);

  // tmux's client listing: activity time, name; TAB-separated.
  static const std::string clientFormat;
  // The client the user worked in last, from a listing in `clientFormat`:
  // the greatest activity, the first listed on a tie; none without a
  // readable line. Total on any bytes.
  [[nodiscard]] static std::optional<std::string> latestClient(std::string_view listing);

 private:
  Surroundings surroundings_;
};

}  // namespace vessamire::watch
