#include "SessionProcesses.h"

#include <algorithm>
#include <filesystem>

#include "Jump/ClaudeSessionRecord.h"
#include "Jump/ClaudeSessionRecords.h"
#include "Jump/JumpResolver.h"
#include "Jump/SessionIdentifiers.h"
#include "MachineProcesses.h"
#include "MatchedProcesses.h"
#include "Platform/Processes.h"
#include "ProcessLiveness.h"
#include "SureRuns.h"

namespace vessamire::watch {

const SessionProcesses::Timing SessionProcesses::Timing::standard{};

namespace {

// The home as written and as the kernel gives a process's folder inside
// it, its links resolved.
std::vector<std::string> homeFolders(const std::string& home) {
  std::vector<std::string> homes = {home};
  std::error_code error;
  if (const auto real = std::filesystem::canonical(home, error); !error && real != home) homes.push_back(real);
  return homes;
}

}  // namespace

SessionProcesses::Probes SessionProcesses::Probes::machine(const Environment& environment, const std::string& home,
                                                           const std::string& dataDirectory) {
  return Probes{.processes = [] { return MachineProcesses::read(); },
                .known = [records = ClaudeSessionRecord::directory(environment, home)](
                             const ProcessTable& table) { return ClaudeSessionRecords::sessionOfAgent(table, records); },
                .held = [](int32_t pid) { return platform::processOpenFiles(pid, ""); },
                .runs = [](const ProcessReference& process) { return ProcessLiveness::runs(process); },
                .recall = [dataDirectory] { return MatchedProcesses::read(dataDirectory); },
                .keep = [dataDirectory](const MatchedProcesses::Known& known) {
                  (void)MatchedProcesses::write(dataDirectory, known);
                },
                .homes = homeFolders(home)};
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

// The session a run stands for, as far as its agent and folder go: what
// a gone session (not shown now) is held against.
AgentSession sessionOf(const std::string& id, AgentKind kind, const std::optional<std::string>& folder) {
  AgentSession session;
  session.id = id;
  session.kind = kind;
  session.workingDirectory = folder;
  return session;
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

SureRuns::Look SessionProcesses::look() const {
  SureRuns::Look look;
  look.table = probes_.processes();
  look.known = probes_.known(look.table);
  return look;
}

void SessionProcesses::lookAtHeld(SureRuns::Look& look, const std::vector<AgentSession>& sessions,
                                  SessionAgents& agents) const {
  look.held = SureRuns::heldFiles(sessions, agents, probes_.held);
}

std::map<std::string, ProcessReference> SessionProcesses::sureRuns(const std::vector<AgentSession>& sessions,
                                                                   const SureRuns::Look& look,
                                                                   SessionAgents& agents) const {
  return SureRuns::of(sessions, look, agents, [&](const std::string& id) -> std::optional<ProcessReference> {
    const auto run = runs_.find(id);
    if (run == runs_.end() || run->second.gone != Gone::no) return std::nullopt;
    return run->second.reported;
  });
}

// Every move of a session's run, from what a check or a match found.
void SessionProcesses::settle(Run& run, const Sight& sight) {
  const auto named = run.named();
  if (named != run.outlived) run.outlived.reset();
  // Another process names it (its agent resumed the session and reported):
  // the one that went no longer counts, and the host starts it again.
  if (run.gone != Gone::no && named && named != run.went) {
    run.gone = Gone::no;
    run.went.reset();
    if (sight.session) continued_.insert(sight.session->id);
  }
  if (sight.look && run.gone == Gone::no && named && named != run.outlived && !probes_.runs(*named)) {
    lose(run, Gone::exited, named, sight.now);
  }
  if (!sight.session) return;

  const AgentSession& session = *sight.session;
  run.placed = sight.placed;
  // A recalled match still its agent stands; else the agent that could be
  // its run now is, and with none its agent went while nobody watched.
  if (run.recalled) {
    run.recalled = false;
    if (!run.reported && run.matched && !stillItsAgent(*run.matched, session.kind, *sight.table)) {
      if ((run.placed && run.placed->process != run.matched) ||
          sight.agents->anyFor(session, *sight.tied)) {
        run.matched.reset();
      } else {
        lose(run, Gone::exited, run.matched, sight.now);
      }
    }
  }
  // What made its process sure is gone (Codex's background server lets go
  // of a rollout a while after its window closed, and lives on): a process
  // nothing places is no longer its run. A run that went stays kept.
  if (run.sure && !sight.sure && run.gone == Gone::no && !(run.placed && run.placed->process)) {
    run.matched.reset();
    run.sure = false;
  }
  // Its agent wrote while the process it was tied to no longer ran: with
  // no other run found in its place, that process went.
  if (sight.left && !run.placed) lose(run, Gone::exited, run.matched, sight.now);
  if (!run.judgedAt) {
    run.judgedAt = sight.now;
    if (run.gone == Gone::no && timing_.judgesUnseen && midTurn(session) && !run.readAt &&
        SessionAgents::runsInItsFolder(session.kind) && session.workingDirectory && !run.named() && !run.placed &&
        !sight.agents->anyFor(session, *sight.tied)) {
      lose(run, Gone::lost, std::nullopt, sight.now);
    }
  }
  if (const auto at = lostAt(session, run); at && sight.now >= *at && !sight.agents->anyFor(session, *sight.tied)) {
    lose(run, Gone::lost, std::nullopt, sight.now);
  }
  if (run.placed && run.placed->process) {
    run.matched = run.placed->process;
    run.sure = sight.sure;
  } else if (run.placed && run.placed->isAmbiguous) {
    // Several could be its agent: none of them is missed when it quits.
    run.matched.reset();
    run.sure = false;
  }
}

void SessionProcesses::lose(Run& run, Gone why, std::optional<ProcessReference> process, Time now) {
  if (run.gone != Gone::no) return;
  run.gone = why;
  run.went = std::move(process);
  run.goneAt = now;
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
  std::vector<std::string> exited;
  for (auto& [id, run] : runs_) {
    // The first pass shows no session yet: every recently reported one is
    // looked at. What an earlier watch matched is judged once its session shows.
    const bool recent = first && run.reported && now - run.reportedAt < timing_.reportsShownFor;
    const bool wasGone = run.gone != Gone::no;
    settle(run, Sight{.now = now, .look = looks && (run.shown || recent)});
    if (wasGone && run.gone == Gone::no) continued_.insert(id);
    if (!wasGone && run.gone == Gone::exited && run.shown && run.kind) exited.push_back(id);
  }
  succeed(exited);
  return settleGone();
}

// Sessions whose process was just found gone: where another process
// already holds what says it is that session's run (`codex exec resume`
// started the moment the run before it exited holds its rollout), the
// session is that one's, never ended in between.
void SessionProcesses::succeed(const std::vector<std::string>& exited) {
  std::optional<SureRuns::Look> looked;
  std::optional<SessionAgents> agents;
  for (const std::string& id : exited) {
    Run& run = runs_.at(id);
    if (!SessionAgents::runsInItsFolder(*run.kind)) continue;
    if (!looked) {
      looked.emplace(look());
      agents.emplace(looked->table, probes_.homes);
    }
    const AgentSession session = sessionOf(id, *run.kind, run.folder);
    lookAtHeld(*looked, {session}, *agents);
    // The process that went is no successor, whatever its report says.
    const auto sure = SureRuns::of({session}, *looked, *agents, [](const std::string&) { return std::nullopt; });
    const auto found = sure.find(id);
    if (found == sure.end() || found->second == run.went) continue;
    run.gone = Gone::no;
    run.went.reset();
    run.matched = found->second;
    run.sure = true;
    rematch_ = true;
  }
}

// The run that continues a gone session whose line was just read: an agent
// there that can be its run, other than the process that went. The one
// that holds its transcript (or is otherwise sure) when there is one, else
// any that could be; none when none could.
SessionProcesses::Continuation SessionProcesses::continuing(const std::string& id, const Run& run,
                                                           const SureRuns::Look& look, SessionAgents& agents) const {
  const AgentSession session = sessionOf(id, *run.kind, run.folder);
  // The other shown sessions' sure runs are theirs.
  std::vector<AgentSession> others;
  for (const auto& [otherID, other] : runs_) {
    if (otherID == id || !other.shown || !other.kind || other.gone != Gone::no) continue;
    others.push_back(sessionOf(otherID, *other.kind, other.folder));
  }
  SessionAgents::Tied tied;
  for (const auto& [otherID, process] : sureRuns(others, look, agents)) {
    tied.emplace(process.pid, std::pair{process, otherID});
  }
  for (const auto& [otherID, other] : runs_) {
    if (otherID == id || other.gone != Gone::no || !other.sure) continue;
    if (const auto named = other.named()) tied.emplace(named->pid, std::pair{*named, otherID});
  }
  const auto went = [&](const ProcessReference& process) {
    return run.went == process || run.outlived == process;
  };
  const auto sure = sureRuns({session}, look, agents);
  if (const auto found = sure.find(id); found != sure.end()) {
    if (went(found->second)) return {};
    return {true, found->second};
  }
  // Else some agent that can be its run, not the one that went (a dead
  // process is no candidate: the table no longer lists it).
  return {agents.anyFor(session, tied), std::nullopt};
}

bool SessionProcesses::read(const std::vector<AgentActivity>& batch, size_t from, size_t to, bool firstPass,
                            Time now) {
  std::set<std::string> ids;
  const std::string* last = nullptr;
  for (size_t i = from; i < std::min(to, batch.size()); ++i) {
    const std::string& id = batch[i].sessionID;
    if ((last && *last == id) || (firstPass && !runs_.contains(id))) continue;
    ids.insert(id);
    last = &id;
  }
  return read(ids, firstPass, now);
}

bool SessionProcesses::read(const std::set<std::string>& ids, bool firstPass, Time now) {
  std::optional<SureRuns::Look> looked;
  std::optional<SessionAgents> agents;
  std::vector<std::string> continued;
  bool changed = false;
  for (const std::string& id : ids) {
    // The first pass reads every recent session: only those known so far
    // (gone, recalled) are noted; the others are met at their first match.
    if (firstPass && !runs_.contains(id)) continue;
    Run& run = runs_[id];
    run.readSinceMatch = true;
    if (!firstPass) run.readAt = now;
    if (run.gone == Gone::no || !run.kind || !SessionAgents::runsInItsFolder(*run.kind)) continue;
    if (!looked) {
      looked.emplace(look());
      agents.emplace(looked->table, probes_.homes);
      // What the agents of every kind known here hold: the sessions shown
      // and the gone ones being read.
      std::vector<AgentSession> kinds;
      for (const auto& [knownID, known] : runs_) {
        if (known.kind) kinds.push_back(sessionOf(knownID, *known.kind, known.folder));
      }
      lookAtHeld(*looked, kinds, *agents);
    }
    const Continuation by = continuing(id, run, *looked, *agents);
    if (!by.continues) continue;
    continued.push_back(id);
    changed = revived({id}) || changed;
    // Sure of it: tied at once, so the room names it in this pass.
    if (by.run) {
      run.matched = by.run;
      run.sure = true;
    }
  }
  continued_.insert(continued.begin(), continued.end());
  return settleGone() || changed;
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
    run.sure = false;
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
  if (!run.sought || run.readSinceMatch) return true;
  if (run.readAt && now - *run.readAt < timing_.seekAfterWriting) return true;
  return midTurn(session) && !(run.placed && run.placed->isAmbiguous);
}

// When a shown session has lost its run unless an agent that could be its
// run is there: `lostAfter` after the watch read its last line; for one
// mid-turn with no line read since the listeners' first pass, from when it
// was first judged. None for a session that cannot lose it: one of an
// agent inside an application, one ended, one idle its agent has not
// written to while watched, and one tied to a process (or to several) or
// gone already.
std::optional<Time> SessionProcesses::lostAt(const AgentSession& session, const Run& run) const {
  if (!SessionAgents::runsInItsFolder(session.kind) || session.status == SessionStatus::ended ||
      !session.workingDirectory || run.gone != Gone::no || run.named() || run.placed) {
    return std::nullopt;
  }
  if (run.readAt) return *run.readAt + timing_.lostAfter;
  if (timing_.judgesUnseen && midTurn(session) && run.judgedAt) return run.judgedAt;
  return std::nullopt;
}

// A line of a session tied to nothing is looked for at once: the run that
// wrote it is listed by now. Where several processes could be its agent, a
// line says nothing new about which, so it waits for the next check. A
// session that may have lost its run is judged as soon as it would have.
bool SessionProcesses::dueAtOnce(const AgentSession& session, const Run& run, Time now) const {
  const bool ambiguous = run.placed && run.placed->isAmbiguous;
  const auto at = lostAt(session, run);
  return (run.readSinceMatch && !ambiguous && seeks(session, run, now)) ||
         (at && now >= *at && (!matchedAt_ || *matchedAt_ < *at));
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
    run.shown = true;
    run.stamped = session.lastActivityAt;
    if (run.kind != session.kind) run.kind = session.kind;
    if (run.folder != session.workingDirectory) run.folder = session.workingDirectory;
    // Written while the process it was tied to no longer runs: another run
    // wrote, to be tied at once, or missed with none found.
    left.push_back(run.readSinceMatch && !run.reported && !run.recalled && run.gone == Gone::no && run.matched &&
                   !probes_.runs(*run.matched));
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
    for (auto& [id, run] : runs_) {
      run.sought = run.shown;
      run.readSinceMatch = false;
    }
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
  SureRuns::Look looked = look();
  SessionAgents agents(looked.table, probes_.homes);
  lookAtHeld(looked, shown, agents);
  const auto sure = sureRuns(shown, looked, agents);
  // What the runs hold tells the matcher which session each is, as Claude
  // Code's records do.
  auto known = looked.known;
  for (const auto& [id, process] : sure) known.try_emplace(process.pid, nativeSessionID(id));
  auto matches = AgentProcessMatcher::match(shown, looked.table, known);

  SessionAgents::Tied tied;
  for (const auto& [id, process] : sure) tied.emplace(process.pid, std::pair{process, id});
  const auto surelyAnothers = [&](const ProcessReference& process, const std::string& id) {
    const auto [first, last] = tied.equal_range(process.pid);
    return std::any_of(first, last, [&](const auto& entry) {
      return entry.second.second != id && entry.second.first.pid == process.pid &&
             entry.second.first.startedAt == process.startedAt;
    });
  };
  for (const AgentSession& session : shown) {
    if (const auto found = sure.find(session.id); found != sure.end()) {
      matches.insert_or_assign(session.id, AgentProcessMatcher::Match{found->second, false});
      continue;
    }
    const auto found = matches.find(session.id);
    if (found == matches.end() || !found->second.process) continue;
    // A process surely another session's is none of this one's, whatever
    // the folder and the rank say. An agent found by the folder it runs in
    // that works elsewhere (its command line names another folder; it
    // works in the home folder) is no session's there either.
    if (surelyAnothers(*found->second.process, session.id) || !agents.canBe(*found->second.process, session)) {
      matches.erase(found);
    }
  }
  // A guess among several: an agent placed by where it works, that another
  // shown session with no run of its own could equally be run by, is that
  // session's as much as this one's.
  const auto seeking = [&](const AgentSession& session) {
    if (sure.contains(session.id) || session.status == SessionStatus::ended ||
        runs_.at(session.id).gone != Gone::no || !SessionAgents::runsInItsFolder(session.kind)) {
      return false;
    }
    const auto found = matches.find(session.id);
    return found == matches.end() || !found->second.process;
  };
  std::vector<const AgentSession*> contenders;
  for (const AgentSession& session : shown) {
    if (seeking(session)) contenders.push_back(&session);
  }
  for (const AgentSession& session : shown) {
    const auto found = matches.find(session.id);
    if (found == matches.end() || !found->second.process || sure.contains(session.id)) continue;
    const ProcessReference process = *found->second.process;
    if (std::ranges::any_of(contenders, [&](const AgentSession* other) {
          return other->id != session.id && other->kind == session.kind && agents.couldRun(process, *other);
        })) {
      found->second = AgentProcessMatcher::Match{std::nullopt, true};
    } else {
      tied.emplace(process.pid, std::pair{process, session.id});
    }
  }
  // A run whose command line names the session's folder, started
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
                 .sure = sure.contains(session.id),
                 .left = left[i],
                 .table = &looked.table,
                 .agents = &agents,
                 .tied = &tied});
  }
}

// Drops what no longer needs knowing: sessions not shown, unless gone (a
// later line must still find them gone, and a later watch show them ended,
// for as long as they could show) or matched by an earlier watch and not
// shown yet (the listeners' first batch may come later).
void SessionProcesses::forget(Time now) {
  const bool recalling = firstCheckAt_ && now - *firstCheckAt_ < timing_.reportsShownFor;
  std::erase_if(runs_, [&](const auto& entry) {
    const Run& run = entry.second;
    if (run.shown || (run.recalled && recalling)) return false;
    if (run.gone == Gone::no) return true;
    return now - std::max(run.stamped, run.goneAt) > timing_.reportsShownFor;
  });
}

// The matches of the sessions shown or still to show, and of those gone:
// a watch started later knows which process each one had.
void SessionProcesses::keepMatches() {
  std::map<std::string, ProcessReference> known;
  for (const auto& [id, run] : runs_) {
    if (run.matched && (run.shown || run.recalled || run.gone != Gone::no)) known.emplace(id, *run.matched);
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
