// One look at where the agents run, shared by answering and jumping: the
// machine's process table, the panes of every tmux server and of Herdr
// that runs now (found from the table: tmux servers by their socket
// options, Herdr by its process; the programs where they usually lie),
// and the sessions Claude Code's own records name, so that two of its
// sessions in one folder each find their own agent. A multiplexer that
// cannot be asked adds no panes; nothing fails. Taking a survey blocks
// while the programs run: one tmux command per server seen, one herdr
// command and one more per Herdr pane, each within the runner's time-out.
//
// Everything outside comes in through `Surroundings`, so tests hand in a
// private tmux server's runner, a fake Herdr and a clock of their own.
//
//   const PaneSurvey survey = PaneSurvey::take(Surroundings::machine(environment, home));
//   const auto placement = survey.place(session, sessions).at(session.id);
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Awareness/AgentProcessMatcher.h"
#include "Foundation/Environment.h"
#include "Foundation/Time.h"
#include "Jump/JumpResolver.h"
#include "Jump/RunningProcess.h"
#include "Sessions/AgentSession.h"
#include "Terminal/CommandRunner.h"
#include "Terminal/HerdrMultiplexer.h"
#include "Terminal/PaneMatcher.h"
#include "Terminal/TmuxMultiplexer.h"

namespace vessamire::watch {

// What the parts that act on sessions read from outside.
struct Surroundings {
  // Runs tmux and herdr; its environment decides which tmux sockets exist
  // (TMUX_TMPDIR).
  std::shared_ptr<const CommandRunner> runner;
  // The machine's processes now.
  std::function<ProcessTable()> processes;
  // CLAUDE_CONFIG_DIR, where Claude Code keeps its session records.
  Environment environment;
  // The user's home: the multiplexers' usual folders, Claude Code's
  // records, and "~" in the lines shown.
  std::string home;
  // When an answer is sent.
  std::function<Time()> clock;
  // The watch's own judgement of each shown session's run, by session id
  // (its process, or that several could be it): a session is placed in a
  // pane only where that pane hosts the run the watch placed it on, so no
  // answer goes to a pane on a guess the watch does not make. None: the
  // pane matcher alone decides.
  std::function<std::map<std::string, AgentProcessMatcher::Match>()> runs;

  struct Timing {
    // Seconds one tmux or herdr command may take.
    double commandTimeout = 5;
    static const Timing standard;
  };

  // The real ones: /proc, the wall clock, and a runner with `environment`
  // and a UTF-8 locale (tmux prints TABs as "_" without one).
  static Surroundings machine(const Environment& environment, const std::string& home,
                              const Timing& timing = Timing::standard);
};

class PaneSurvey {
 public:
  [[nodiscard]] static PaneSurvey take(const Surroundings& surroundings);

  const ProcessTable& table() const { return table_; }
  // In the order the drivers listed them: tmux servers oldest first, then Herdr.
  const std::vector<HostedPane>& panes() const { return panes_; }
  // Native session ids by pid, from Claude Code's records.
  const JumpResolver::SessionOfAgent& known() const { return known_; }

  // A placement for every live session of `sessions` and for `session`,
  // which is added when the list lacks it; with the watch's judgement, a
  // session it placed on no process is placed nowhere (ambiguous where
  // several could be its run), and the pane matcher is told each run.
  [[nodiscard]] std::map<std::string, PaneMatcher::Placement> place(const AgentSession& session,
                                                                    const std::vector<AgentSession>& sessions) const;

  // The driver that listed `pane` (by its host); null when none did.
  const AgentMultiplexer* driver(const HostedPane& pane) const;
  // The same for a tmux pane.
  const TmuxMultiplexer* tmux(const HostedPane& pane) const;

 private:
  ProcessTable table_;
  std::vector<HostedPane> panes_;
  JumpResolver::SessionOfAgent known_;
  std::optional<std::map<std::string, AgentProcessMatcher::Match>> runs_;
  std::vector<TmuxMultiplexer> tmux_;
  std::optional<HerdrMultiplexer> herdr_;
};

}  // namespace vessamire::watch
