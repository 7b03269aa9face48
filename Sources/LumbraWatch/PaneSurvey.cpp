/*
 * Takes one look at processes, multiplexer panes and known sessions, then answers from what it
 * stored. The order in take matters: the table comes first because sockets, Herdr and session
 * records are looked up in it, and the drivers exist before they are asked for panes. place sets
 * the caller's sessions against that stored look, so it does not see a process started since.
 * driver and tmux lead from a pane back to the driver whose id is the pane's host.
 */
#include "PaneSurvey.h"

#include <algorithm>

#include "Jump/ClaudeSessionRecord.h"
#include "Jump/ClaudeSessionRecords.h"
#include "Jump/SessionIdentifiers.h"
#include "MachineProcesses.h"
#include "Platform/Clock.h"
#include "Platform/FileCreation.h"
#include "Terminal/MultiplexerDiscovery.h"

namespace vessamire::watch {

const Surroundings::Timing Surroundings::Timing::standard{};

Surroundings Surroundings::machine(const Environment& environment, const std::string& home, const Timing& timing) {
  auto runner = std::make_shared<ProcessCommandRunner>(timing.commandTimeout);
  // Only the runner's copy gets the changed locale; the environment used to find session records
  // stays as given.
  Environment commands = environment;
  commands["LC_ALL"] = "C.UTF-8";
  runner->environment = std::move(commands);
  return Surroundings{.runner = std::move(runner),
                      .processes = [] { return MachineProcesses::read(); },
                      .environment = environment,
                      .home = home,
                      .clock = [] { return platform::wallClockNow(); }};
}

namespace {

// The first of the usual places that holds the program.
std::optional<std::string> program(MultiplexerKind kind, const std::string& home) {
  for (const std::string& path : MultiplexerDiscovery::usualPaths(kind, home)) {
    if (platform::isExecutableFile(path)) return path;
  }
  return std::nullopt;
}

}  // namespace

PaneSurvey PaneSurvey::take(const Surroundings& surroundings) {
  PaneSurvey survey;
  // Calling an empty std::function would throw, so a missing one gives an empty table instead.
  survey.table_ = surroundings.processes ? surroundings.processes() : ProcessTable{};
  const ProcessTable& table = survey.table_;

  const auto sockets = MultiplexerDiscovery::tmuxSockets(table);
  if (!sockets.empty()) {
    // A server that runs while its program is in none of the usual places adds no driver, and so
    // no panes.
    if (const auto tmux = program(MultiplexerKind::tmux, surroundings.home)) {
      for (const auto& socket : sockets) survey.tmux_.emplace_back(*tmux, socket, surroundings.runner);
    }
  }
  if (!MultiplexerDiscovery::processes(MultiplexerKind::herdr, table).empty()) {
    if (const auto herdr = program(MultiplexerKind::herdr, surroundings.home)) {
      survey.herdr_.emplace(*herdr, surroundings.runner);
    }
  }

  const auto add = [&](const AgentMultiplexer& driver) {
    // A server that went away, or a socket this user cannot reach, lists nothing.
    if (auto listed = driver.panes()) {
      survey.panes_.insert(survey.panes_.end(), listed->begin(), listed->end());
    }
  };
  for (const auto& driver : survey.tmux_) add(driver);
  if (survey.herdr_) add(*survey.herdr_);

  const std::string records = ClaudeSessionRecord::directory(surroundings.environment, surroundings.home);
  survey.known_ = ClaudeSessionRecords::sessionOfAgent(table, records);
  if (surroundings.runs) {
    survey.runs_ = surroundings.runs();
    for (const auto& [id, run] : *survey.runs_) {
      // Written after the records, so the watch's run wins: if a record gives pid 42 to one
      // session and a run gives it to another, the run's session stays. A run without a process
      // leaves the records as they are.
      if (run.process) survey.known_.insert_or_assign(run.process->pid, nativeSessionID(id));
    }
  }
  return survey;
}

std::map<std::string, PaneMatcher::Placement> PaneSurvey::place(const AgentSession& session,
                                                                const std::vector<AgentSession>& sessions) const {
  // Sessions are compared by id alone, so when the list has this one, the list's copy is placed
  // and not the one passed in.
  const bool listed = std::any_of(sessions.begin(), sessions.end(),
                                  [&](const AgentSession& other) { return other.id == session.id; });
  std::vector<AgentSession> all = sessions;
  if (!listed) all.push_back(session);
  auto placed = PaneMatcher::place(all, panes_, table_, known_);
  // No judgement at all differs from an empty one: an empty map finds no run for any session, and
  // clears each placement below.
  if (!runs_) return placed;
  for (auto& [id, placement] : placed) {
    const auto run = runs_->find(id);
    // A placement stands only when the run has a process, the pane has an agent and both are the
    // same process. Otherwise it is replaced, however well the pane matched.
    if (run != runs_->end() && run->second.process && placement.agent && run->second.process->is(*placement.agent)) {
      continue;
    }
    const bool several = run != runs_->end() && run->second.isAmbiguous;
    placement = PaneMatcher::Placement{several ? PaneMatch::ambiguous() : PaneMatch::none(), std::nullopt};
  }
  return placed;
}

// The pointer leads into this survey's own members, so it must not outlive the survey.
const AgentMultiplexer* PaneSurvey::driver(const HostedPane& pane) const {
  if (const auto* tmux = this->tmux(pane)) return tmux;
  if (pane.kind == MultiplexerKind::herdr && herdr_ && herdr_->id() == pane.host) return &*herdr_;
  return nullptr;
}

const TmuxMultiplexer* PaneSurvey::tmux(const HostedPane& pane) const {
  if (pane.kind != MultiplexerKind::tmux) return nullptr;
  for (const auto& driver : tmux_) {
    if (driver.id() == pane.host) return &driver;
  }
  return nullptr;
}

}  // namespace vessamire::watch
