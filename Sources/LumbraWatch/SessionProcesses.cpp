#include "SessionProcesses.h"

#include <algorithm>

#include "Jump/ClaudeSessionRecord.h"
#include "Jump/ClaudeSessionRecords.h"
#include "Jump/JumpResolver.h"
#include "Jump/SessionIdentifiers.h"
#include "MachineProcesses.h"
#include "MatchedProcesses.h"
#include "ProcessLiveness.h"

namespace vessamire::watch {

const SessionProcesses::Timing SessionProcesses::Timing::standard{};

SessionProcesses::Probes SessionProcesses::Probes::machine(const Environment& environment, const std::string& home,
                                                           const std::string& dataDirectory) {
  return Probes{.processes = [] { return MachineProcesses::read(); },
                .known = [records = ClaudeSessionRecord::directory(environment, home)](
                             const ProcessTable& table) { return ClaudeSessionRecords::sessionOfAgent(table, records); },
                .runs = [](const ProcessReference& process) { return ProcessLiveness::runs(process); },
                .recall = [dataDirectory] { return MatchedProcesses::read(dataDirectory); },
                .keep = [dataDirectory](const MatchedProcesses::Known& known) {
                  (void)MatchedProcesses::write(dataDirectory, known);
                },
                .home = home};
}

namespace {

bool due(const std::optional<Time>& last, double every, Time now) {
  return !last || now - *last >= every || now < *last;
}

// Whether a match an earlier watch kept still names the session's agent:
// the pid is listed with the start time kept, and it is a program of that
// agent. A pid the system handed on to another program (pid 1, a `sleep`)
// names nothing, and without both start times nothing says it is the same.
bool stillItsAgent(const ProcessReference& kept, AgentKind kind, const ProcessTable& table) {
  return std::ranges::any_of(table.processes, [&](const RunningProcess& process) {
    return process.pid == kept.pid && kept.startedAt && process.startedAt && kept.is(process) &&
           JumpResolver::isAgent(process, kind);
  });
}

bool midTurn(const AgentSession& session) {
  return session.status == SessionStatus::working || session.status == SessionStatus::waitingForUser;
}

bool wroteSinceMatch(const AgentSession& session, const std::optional<Time>& sought) {
  return sought && *sought != session.lastActivityAt;
}

}  // namespace

SessionProcesses::SessionProcesses(Probes probes, Timing timing) : probes_(std::move(probes)), timing_(timing) {
  if (!probes_.recall) return;
  kept_ = probes_.recall();
  for (const auto& [id, process] : kept_) {
    Run& run = runs_[id];
    run.matched = process;
    run.recalled = true;
  }
}

std::optional<ProcessReference> SessionProcesses::Run::named() const {
  if (reported) return reported;
  if (recalled) return std::nullopt;
  return matched;
}

// Every move of a session's run, from what a check or a match found.
void SessionProcesses::settle(Run& run, const Sight& sight) {
  const auto named = run.named();
  if (named != run.outlived) run.outlived.reset();
  // Another process names it (its agent resumed the session and reported):
  // the one that went no longer counts.
  if (run.gone != Gone::no && named && named != run.went) {
    run.gone = Gone::no;
    run.went.reset();
  }
  if (sight.look && run.gone == Gone::no && named && named != run.outlived && !probes_.runs(*named)) {
    lose(run, Gone::exited, named);
  }
  if (!sight.session) return;

  const AgentSession& session = *sight.session;
  run.placed = sight.placed;
  // A recalled match still its agent stands; else the agent that could be
  // its run now is, and with none its agent went while nobody watched.
  if (run.recalled) {
    run.recalled = false;
    if (!run.reported && run.matched && !stillItsAgent(*run.matched, session.kind, *sight.table)) {
      if (run.placed || sight.agents->anyFor(session, *sight.tied)) {
        run.matched.reset();
      } else {
        lose(run, Gone::exited, run.matched);
      }
    }
  }
  // Its agent wrote while the process it was tied to no longer ran: with
  // no other run found in its place, that process went.
  if (sight.left && !run.placed) lose(run, Gone::exited, run.matched);
  if (!run.judged) {
    run.judged = true;
    if (run.gone == Gone::no && midTurn(session) && firstCheckAt_ &&
        session.lastActivityAt <= *firstCheckAt_ - timing_.unseenAfter &&
        SessionAgents::runsInItsFolder(session.kind) && session.workingDirectory && !run.named() && !run.placed &&
        !sight.agents->anyFor(session, *sight.tied)) {
      lose(run, Gone::lost, std::nullopt);
    }
  }
  if (const auto at = lostAt(session, run); at && sight.now >= *at && !sight.agents->anyFor(session, *sight.tied)) {
    lose(run, Gone::lost, std::nullopt);
  }
  if (run.placed && run.placed->process) {
    run.matched = run.placed->process;
  } else if (run.placed && run.placed->isAmbiguous) {
    // Several could be its agent: none of them is missed when it quits.
    run.matched.reset();
  }
}

void SessionProcesses::lose(Run& run, Gone why, std::optional<ProcessReference> process) {
  if (run.gone != Gone::no) return;
  run.gone = why;
  run.went = std::move(process);
}

bool SessionProcesses::check(const std::vector<LifecycleReport>& reports, const std::set<AgentKind>& enabled,
                             Time now) {
  // Reports come oldest first: the last one of a session names its process.
  for (auto& entry : runs_) entry.second.reported.reset();
  for (const LifecycleReport& report : reports) {
    if (report.process && enabled.contains(report.agent)) {
      Run& run = runs_[report.sessionID()];
      run.reported = *report.process;
      run.reportedAt = report.observedAt;
    }
  }
  const bool looks = due(checkedAt_, timing_.checkEvery, now);
  const bool first = !checkedAt_;
  if (looks) checkedAt_ = now;
  if (looks && first) firstCheckAt_ = now;
  for (auto& [id, run] : runs_) {
    // The first pass shows no session yet: every recently reported one is
    // looked at. What an earlier watch matched is judged once its session shows.
    const bool recent = first && run.reported && now - run.reportedAt < timing_.reportsShownFor;
    settle(run, Sight{.now = now, .look = looks && (run.shown || recent)});
  }
  return settleGone();
}

bool SessionProcesses::settleGone() {
  std::set<std::string> gone;
  for (const auto& [id, run] : runs_) {
    if (run.gone != Gone::no) gone.insert(id);
  }
  if (gone == gone_) return false;
  gone_ = std::move(gone);
  return true;
}

bool SessionProcesses::revived(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    Run& run = runs_[id];
    if (run.gone == Gone::exited) run.outlived = run.went;
    run.gone = Gone::no;
    run.went.reset();
    // Its old process is no answer to which process runs it now.
    run.matched.reset();
    rematch_ = true;
  }
  return settleGone();
}

// Whether a shown session looks for its agent's process at every check: it
// runs as a process of its own, is tied to none and not ended, and its
// agent wrote to it since the last match or a moment ago, or it is
// mid-turn (unless several processes could be its agent: then only what
// it writes asks again).
bool SessionProcesses::seeks(const AgentSession& session, const Run& run, Time now) const {
  if (!SessionAgents::runsInItsFolder(session.kind) || session.status == SessionStatus::ended) return false;
  if (run.gone != Gone::no || run.named()) return false;
  if (!run.sought || wroteSinceMatch(session, run.sought)) return true;
  if (now - session.lastActivityAt < timing_.seekAfterWriting) return true;
  return midTurn(session) && !(run.placed && run.placed->isAmbiguous);
}

// When a shown session has lost its run unless an agent that could be its
// run is there: `lostAfter` after the watch read its last line. None for a
// session that cannot lose it: one of an agent inside an application, one
// ended, one its agent has not written to while watched, and one tied to
// a process (or to several) or gone already.
std::optional<Time> SessionProcesses::lostAt(const AgentSession& session, const Run& run) const {
  if (!SessionAgents::runsInItsFolder(session.kind) || session.status == SessionStatus::ended ||
      !session.workingDirectory || !run.readAt || run.gone != Gone::no || run.named() || run.placed) {
    return std::nullopt;
  }
  return *run.readAt + timing_.lostAfter;
}

// A line of a session tied to nothing is looked for at once: the run that
// wrote it is listed by now. Where several processes could be its agent, a
// line says nothing new about which, so it waits for the next check. A
// session that may have lost its run is judged as soon as it would have.
bool SessionProcesses::dueAtOnce(const AgentSession& session, const Run& run, Time now) const {
  const bool ambiguous = run.placed && run.placed->isAmbiguous;
  const auto at = lostAt(session, run);
  return (wroteSinceMatch(session, run.sought) && !ambiguous && seeks(session, run, now)) ||
         (at && now >= *at && (!matchedAt_ || *matchedAt_ < *at));
}

// A line written while watched: stamped since the first check, or seen to
// change since. One of a session mid-turn written shortly before the
// watch counts as read at the first check: its run may have gone just
// before, and a session quiet for longer is judged unseen.
void SessionProcesses::noteLine(Run& run, const AgentSession& session, bool fresh, Time now) const {
  if (!fresh) {
    if (run.stamped != session.lastActivityAt) run.readAt = now;
    run.stamped = session.lastActivityAt;
    return;
  }
  run.stamped = session.lastActivityAt;
  run.readAt.reset();
  if (!firstCheckAt_) return;
  if (session.lastActivityAt >= *firstCheckAt_) {
    run.readAt = now;
  } else if (midTurn(session) && session.lastActivityAt > *firstCheckAt_ - timing_.unseenAfter) {
    run.readAt = *firstCheckAt_;
  }
}

bool SessionProcesses::match(const std::vector<AgentSession>& shown, Time now) {
  std::vector<std::pair<std::string, std::optional<std::string>>> sessions;
  std::set<std::string> ids;
  for (const AgentSession& session : shown) {
    sessions.emplace_back(session.id, session.workingDirectory);
    ids.insert(session.id);
  }
  std::sort(sessions.begin(), sessions.end());
  for (auto& [id, run] : runs_) {
    if (!ids.contains(id)) run.shown = false;
  }
  std::vector<bool> left;
  bool atOnce = false;
  bool seeking = false;
  for (const AgentSession& session : shown) {
    Run& run = runs_[session.id];
    noteLine(run, session, !std::exchange(run.shown, true), now);
    // Written while the process it was tied to no longer runs: another run
    // wrote, to be tied at once, or missed with none found.
    left.push_back(wroteSinceMatch(session, run.sought) && !run.reported && !run.recalled && run.gone == Gone::no &&
                   run.matched && !probes_.runs(*run.matched));
    atOnce = atOnce || left.back() || dueAtOnce(session, run, now);
    seeking = seeking || seeks(session, run, now);
  }
  if (sessions != shown_ || rematch_ || atOnce || due(matchedAt_, timing_.matchEvery, now) ||
      (seeking && due(matchedAt_, timing_.checkEvery, now))) {
    shown_ = std::move(sessions);
    matchedAt_ = now;
    rematch_ = false;
    // Nothing shown, nothing to match: an idle watch reads no process.
    if (!shown.empty()) place(shown, left, now);
    for (auto& [id, run] : runs_) run.sought.reset();
    for (const AgentSession& session : shown) runs_[session.id].sought = session.lastActivityAt;
    forget(now);
    keepMatches();
  }
  (void)settleGone();
  auto tied = ties();
  if (tied == tied_) return false;
  tied_ = std::move(tied);
  return true;
}

// Reads the table, ties the shown sessions to their agents and settles
// each of them with what was found.
void SessionProcesses::place(const std::vector<AgentSession>& shown, const std::vector<bool>& left, Time now) {
  const ProcessTable table = probes_.processes();
  const auto known = probes_.known(table);
  auto matches = AgentProcessMatcher::match(shown, table, known);
  SessionAgents agents(table, probes_.home);
  SessionAgents::Tied tied;
  for (const AgentSession& session : shown) {
    const auto found = matches.find(session.id);
    if (found == matches.end() || !found->second.process) continue;
    // An agent found by the folder it runs in that works elsewhere (its
    // command line names another folder; it works in the home folder) is
    // no session's there, unless the agent's own records name the session.
    const auto record = known.find(found->second.process->pid);
    if ((record == known.end() || record->second != nativeSessionID(session.id)) &&
        !agents.canBe(*found->second.process, session)) {
      matches.erase(found);
    }
  }
  for (const AgentSession& session : shown) {
    const Run& run = runs_.at(session.id);
    if (const auto named = run.named(); named && run.gone == Gone::no) {
      tied.emplace(named->pid, std::pair{*named, session.id});
    }
    if (const auto found = matches.find(session.id); found != matches.end() && found->second.process) {
      tied.emplace(found->second.process->pid, std::pair{*found->second.process, session.id});
    }
  }
  // A run whose command line names the session or its folder, started
  // elsewhere, is its run all the same.
  for (const AgentSession& session : shown) {
    if (matches.contains(session.id) || session.status == SessionStatus::ended ||
        !SessionAgents::runsInItsFolder(session.kind) || runs_.at(session.id).gone != Gone::no) {
      continue;
    }
    if (const auto named = agents.namedBy(session, tied)) {
      matches.emplace(session.id, AgentProcessMatcher::Match{*named, false});
      tied.emplace(named->pid, std::pair{*named, session.id});
    }
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    const AgentSession& session = shown[i];
    const auto found = matches.find(session.id);
    settle(runs_.at(session.id),
           Sight{.now = now,
                 .session = &session,
                 .placed = found == matches.end() ? std::nullopt : std::optional(found->second),
                 .left = left[i],
                 .table = &table,
                 .agents = &agents,
                 .tied = &tied});
  }
}

// Drops what no longer needs knowing: sessions not shown, unless gone (a
// later line must still find them gone) or matched by an earlier watch
// and not shown yet (the listeners' first batch may come later).
void SessionProcesses::forget(Time now) {
  const bool recalling = firstCheckAt_ && now - *firstCheckAt_ < timing_.reportsShownFor;
  std::erase_if(runs_, [&](const auto& entry) {
    const Run& run = entry.second;
    return !run.shown && run.gone == Gone::no && !(run.recalled && recalling);
  });
}

// The matches of the sessions shown or still to show, those gone with
// them: a watch started later knows which process each one had.
void SessionProcesses::keepMatches() {
  std::map<std::string, ProcessReference> known;
  for (const auto& [id, run] : runs_) {
    if (run.matched && (run.shown || run.recalled)) known.emplace(id, *run.matched);
  }
  if (known == kept_ || !probes_.keep) return;
  probes_.keep(known);
  kept_ = std::move(known);
}

std::map<std::string, AgentProcessMatcher::Match> SessionProcesses::ties() const {
  std::map<std::string, AgentProcessMatcher::Match> ties;
  for (const auto& entry : shown_) {
    const auto run = runs_.find(entry.first);
    if (run == runs_.end()) continue;
    if (run->second.reported) {
      ties.emplace(entry.first, AgentProcessMatcher::Match{run->second.reported, false});
    } else if (run->second.placed) {
      ties.emplace(entry.first, *run->second.placed);
    }
  }
  return ties;
}

}  // namespace vessamire::watch
