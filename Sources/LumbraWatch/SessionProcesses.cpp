#include "SessionProcesses.h"

#include <algorithm>

#include "Foundation/PathComponents.h"
#include "Jump/ClaudeSessionRecord.h"
#include "Jump/ClaudeSessionRecords.h"
#include "Jump/JumpResolver.h"
#include "MachineProcesses.h"
#include "MatchedProcesses.h"
#include "ProcessLiveness.h"

namespace vessamire::watch {

namespace {

// The agents that run as a process of their own in the session's folder;
// the others (Cursor, Grok Bot, Warp) run inside an application.
bool runsInItsFolder(AgentKind kind) {
  switch (kind) {
    case AgentKind::claudeCode:
    case AgentKind::codex:
    case AgentKind::openCode:
    case AgentKind::pi: return true;
    case AgentKind::cursor:
    case AgentKind::grokBot:
    case AgentKind::warp: return false;
  }
  return false;
}

}  // namespace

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
                }};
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

}  // namespace

// The agents of each kind in a table, with their folders, sorted out once
// for every session a match judges (a table holds hundreds of processes, a
// first match as many sessions).
class SessionProcesses::AgentsInTable {
 public:
  explicit AgentsInTable(const ProcessTable& table) : table_(table) {}

  // Whether an agent of the session's kind runs where the session works: in
  // its folder, one inside it or one above it (an agent started a folder up
  // or down still works on the session); for an agent inside an
  // application, anywhere.
  bool at(const AgentSession& session) {
    const auto& folders = of(session.kind);
    if (!runsInItsFolder(session.kind)) return !folders.empty();
    if (!session.workingDirectory) return false;
    const auto folder = pathComponents(*session.workingDirectory);
    return std::ranges::any_of(folders, [&](const std::vector<std::string_view>& agent) {
      return startsWithComponents(agent, folder) || startsWithComponents(folder, agent);
    });
  }

 private:
  // The folders of the kind's agents. One whose folder cannot be read is
  // no agent in any folder; inside an application it counts all the same.
  const std::vector<std::vector<std::string_view>>& of(AgentKind kind) {
    auto [found, added] = byKind_.try_emplace(kind);
    if (!added) return found->second;
    for (const RunningProcess& process : table_.processes) {
      if (!JumpResolver::isAgent(process, kind)) continue;
      if (process.workingDirectory) {
        found->second.push_back(pathComponents(*process.workingDirectory));
      } else if (!runsInItsFolder(kind)) {
        found->second.emplace_back();
      }
    }
    return found->second;
  }

  const ProcessTable& table_;
  std::map<AgentKind, std::vector<std::vector<std::string_view>>> byKind_;
};

SessionProcesses::SessionProcesses(Probes probes, Timing timing) : probes_(std::move(probes)), timing_(timing) {
  if (probes_.recall) matched_ = probes_.recall();
  kept_ = matched_;
  for (const auto& entry : matched_) recalled_.insert(entry.first);
  unverified_ = recalled_;
}

std::optional<ProcessReference> SessionProcesses::named(const std::string& id) const {
  if (const auto reported = reported_.find(id); reported != reported_.end()) return reported->second;
  if (unverified_.contains(id)) return std::nullopt;
  if (const auto matched = matched_.find(id); matched != matched_.end()) return matched->second;
  return std::nullopt;
}

bool SessionProcesses::check(const std::vector<LifecycleReport>& reports, const std::set<AgentKind>& enabled,
                             Time now) {
  // Reports come oldest first: the last one of a session names its process.
  reported_.clear();
  reportedAt_.clear();
  for (const LifecycleReport& report : reports) {
    if (report.process && enabled.contains(report.agent)) {
      reported_.insert_or_assign(report.sessionID(), *report.process);
      reportedAt_.insert_or_assign(report.sessionID(), report.observedAt);
    }
  }
  // A session that names another process than the one found gone is no
  // longer gone (an agent resumed the session), until that one goes too.
  std::erase_if(missing_, [&](const auto& entry) { return named(entry.first) != entry.second; });
  std::erase_if(outlived_, [&](const auto& entry) { return named(entry.first) != entry.second; });
  // Nor is one its agent's process or report now names.
  std::erase_if(lost_, [&](const std::string& id) { return named(id).has_value(); });

  if (due(checkedAt_, timing_.checkEvery, now)) {
    const bool first = !checkedAt_;
    checkedAt_ = now;
    if (first) firstCheckAt_ = now;
    const auto look = [&](const std::string& id) {
      const auto process = named(id);
      if (!process || missing_.contains(id)) return;
      if (const auto old = outlived_.find(id); old != outlived_.end() && old->second == *process) return;
      if (!probes_.runs(*process)) missing_.emplace(id, *process);
    };
    // The first pass shows no session yet: every recently reported one is
    // looked at. What an earlier watch matched is judged once its session
    // shows, against its folder and the agents running there.
    if (first) {
      for (const auto& [id, at] : reportedAt_) {
        if (now - at < timing_.reportsShownFor) look(id);
      }
    }
    for (const auto& entry : shown_) look(entry.first);
  }
  return settleGone();
}

// `gone` anew from what was found; true when it changed.
bool SessionProcesses::settleGone() {
  std::set<std::string> gone = lost_;
  for (const auto& entry : missing_) gone.insert(entry.first);
  if (gone == gone_) return false;
  gone_ = std::move(gone);
  return true;
}

bool SessionProcesses::revived(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    if (const auto missing = missing_.find(id); missing != missing_.end()) {
      outlived_.insert_or_assign(id, missing->second);
      missing_.erase(missing);
    }
    lost_.erase(id);
    // Its old process is no answer to which process runs it now.
    matched_.erase(id);
    rematch_ = true;
  }
  return settleGone();
}

// Whether a shown session looks for its agent's process at every check: it
// runs as a process of its own, is tied to none and not ended, and its
// agent wrote to it since the last match or a moment ago, or it is
// mid-turn (unless several processes could be its agent: then only what
// it writes asks again).
bool SessionProcesses::seeks(const AgentSession& session, Time now) const {
  if (!runsInItsFolder(session.kind) || session.status == SessionStatus::ended) return false;
  if (gone_.contains(session.id) || named(session.id)) return false;
  if (!sought_.contains(session.id) || wroteSinceMatch(session)) return true;
  if (now - session.lastActivityAt < timing_.seekAfterWriting) return true;
  const auto match = matches_.find(session.id);
  return midTurn(session) && (match == matches_.end() || !match->second.isAmbiguous);
}

// Whether the session's agent wrote to it since the last match.
bool SessionProcesses::wroteSinceMatch(const AgentSession& session) const {
  const auto sought = sought_.find(session.id);
  return sought != sought_.end() && sought->second != session.lastActivityAt;
}

// When a shown session has lost its run unless an agent of its kind is in
// its folder: `lostAfter` after the watch read its last line. None for a
// session that cannot lose it: one of an agent inside an application, one
// ended, one its agent has not written to while watched, and one tied to
// a process (or to several) or gone already.
std::optional<Time> SessionProcesses::runLostAt(const AgentSession& session) const {
  if (!runsInItsFolder(session.kind) || session.status == SessionStatus::ended || !session.workingDirectory) {
    return std::nullopt;
  }
  const std::string& id = session.id;
  const auto line = lastLines_.find(id);
  if (line == lastLines_.end() || !line->second.readAt || missing_.contains(id) || lost_.contains(id)) {
    return std::nullopt;
  }
  if (named(id) || matches_.contains(id)) return std::nullopt;
  return *line->second.readAt + timing_.lostAfter;
}

// Untie the shown sessions tied by a match whose agent wrote to them since
// the last match while that process no longer runs: another run wrote.
// They are matched at once; the process found gone is kept to be missed
// should no other run be found. True when there was such a session.
bool SessionProcesses::untieLeftSessions(const std::vector<AgentSession>& shown) {
  bool left = false;
  for (const AgentSession& session : shown) {
    if (!wroteSinceMatch(session)) continue;
    if (reported_.contains(session.id) || unverified_.contains(session.id) || missing_.contains(session.id)) continue;
    const auto matched = matched_.find(session.id);
    if (matched == matched_.end() || probes_.runs(matched->second)) continue;
    stale_.insert_or_assign(session.id, matched->second);
    matched_.erase(matched);
    left = true;
  }
  return left;
}

// The shown sessions an earlier watch matched, held against the table once:
// a match whose process is still their agent stands; else the agent that
// runs in their folder now is theirs (the match of this pass), and with
// none there their agent went while nobody watched.
void SessionProcesses::judgeRecalled(const std::vector<AgentSession>& shown, const ProcessTable& table,
                                     AgentsInTable& agents) {
  for (const AgentSession& session : shown) {
    if (!unverified_.erase(session.id)) continue;
    const auto kept = matched_.find(session.id);
    if (kept == matched_.end() || reported_.contains(session.id)) continue;
    if (stillItsAgent(kept->second, session.kind, table)) continue;
    if (matches_.contains(session.id) || agents.at(session)) {
      matched_.erase(kept);
      continue;
    }
    // It still names the process that went, as a match found gone does.
    missing_.insert_or_assign(session.id, kept->second);
  }
}

// The sessions shown for the first time that were mid-turn, and quiet, since
// before the first check and have no process: with no process of their
// agent in their folder either, their agent went while nobody watched.
void SessionProcesses::judgeUnseen(const std::vector<AgentSession>& shown, AgentsInTable& agents) {
  for (const AgentSession& session : shown) {
    if (!judged_.insert(session.id).second) continue;
    if (!midTurn(session) || !firstCheckAt_ || session.lastActivityAt > *firstCheckAt_ - timing_.unseenAfter) continue;
    if (!runsInItsFolder(session.kind) || !session.workingDirectory) continue;
    if (named(session.id) || matches_.contains(session.id) || missing_.contains(session.id)) continue;
    if (!agents.at(session)) lost_.insert(session.id);
  }
}

// The shown sessions past the time they lose their run with no agent of
// their kind in their folder: the run that wrote went without being tied
// (it was listed too late, or exited before its line was read).
void SessionProcesses::judgeLost(const std::vector<AgentSession>& shown, Time now, AgentsInTable& agents) {
  for (const AgentSession& session : shown) {
    const auto lostAt = runLostAt(session);
    if (lostAt && now >= *lostAt && !agents.at(session)) lost_.insert(session.id);
  }
}

bool SessionProcesses::match(const std::vector<AgentSession>& shown, Time now) {
  std::vector<std::pair<std::string, std::optional<std::string>>> sessions;
  for (const AgentSession& session : shown) sessions.emplace_back(session.id, session.workingDirectory);
  std::sort(sessions.begin(), sessions.end());
  // A line written while watched: stamped since the first check, or seen
  // to change since. A session quiet since before the watch is `judgeUnseen`'s.
  for (const AgentSession& session : shown) {
    auto [line, added] = lastLines_.try_emplace(session.id, LastLine{session.lastActivityAt, std::nullopt});
    if (added ? firstCheckAt_ && session.lastActivityAt >= *firstCheckAt_
              : line->second.stamped != session.lastActivityAt) {
      line->second = {session.lastActivityAt, now};
    }
  }
  const bool seeking = std::ranges::any_of(shown, [&](const AgentSession& session) { return seeks(session, now); });
  // A line of a session tied to nothing is looked for at once: the run that
  // wrote it is listed by now. Where several processes could be its agent,
  // a line says nothing new about which, so it waits for the next check. A
  // session that may have lost its run is judged as soon as it would have.
  const bool untied = untieLeftSessions(shown);
  const bool atOnce = untied || std::ranges::any_of(shown, [&](const AgentSession& session) {
    const auto last = matches_.find(session.id);
    const bool ambiguous = last != matches_.end() && last->second.isAmbiguous;
    const auto lostAt = runLostAt(session);
    return (wroteSinceMatch(session) && !ambiguous && seeks(session, now)) ||
           (lostAt && now >= *lostAt && (!matchedAt_ || *matchedAt_ < *lostAt));
  });
  if (sessions != shown_ || rematch_ || atOnce || due(matchedAt_, timing_.matchEvery, now) ||
      (seeking && due(matchedAt_, timing_.checkEvery, now))) {
    shown_ = std::move(sessions);
    matchedAt_ = now;
    rematch_ = false;
    matches_.clear();
    // Nothing shown, nothing to match: an idle watch reads no process.
    if (!shown.empty()) {
      const ProcessTable table = probes_.processes();
      matches_ = AgentProcessMatcher::match(shown, table, probes_.known(table));
      // A run found gone as its session was written to, with no other run
      // tied in its place, is missed as the liveness check would miss it.
      for (auto& [id, process] : stale_) {
        if (!matches_.contains(id)) missing_.insert_or_assign(id, std::move(process));
      }
      AgentsInTable agents(table);
      judgeRecalled(shown, table, agents);
      judgeUnseen(shown, agents);
      judgeLost(shown, now, agents);
    }
    stale_.clear();
    std::set<std::string> ids;
    sought_.clear();
    for (const AgentSession& session : shown) {
      ids.insert(session.id);
      sought_.emplace(session.id, session.lastActivityAt);
    }
    // What an earlier watch matched stays a while for a session not shown
    // yet (the listeners' first batch may come later), so it can be missed.
    std::erase_if(recalled_, [&](const std::string& id) {
      return ids.contains(id) || !firstCheckAt_ || now - *firstCheckAt_ >= timing_.reportsShownFor;
    });
    std::erase_if(matched_, [&](const auto& entry) {
      return !ids.contains(entry.first) && !recalled_.contains(entry.first);
    });
    std::erase_if(unverified_, [&](const std::string& id) { return !matched_.contains(id); });
    std::erase_if(judged_, [&](const std::string& id) { return !ids.contains(id); });
    std::erase_if(lastLines_, [&](const auto& entry) { return !ids.contains(entry.first); });
    for (const auto& [id, match] : matches_) {
      if (match.process) {
        matched_.insert_or_assign(id, *match.process);
      } else if (match.isAmbiguous) {
        // Several could be its agent: none of them is missed when it quits.
        matched_.erase(id);
      }
    }
    keepMatches();
  }
  (void)settleGone();
  auto tied = ties();
  if (tied == tied_) return false;
  tied_ = std::move(tied);
  return true;
}

void SessionProcesses::keepMatches() {
  if (matched_ == kept_ || !probes_.keep) return;
  probes_.keep(matched_);
  kept_ = matched_;
}

std::map<std::string, AgentProcessMatcher::Match> SessionProcesses::ties() const {
  std::map<std::string, AgentProcessMatcher::Match> ties;
  for (const auto& entry : shown_) {
    const std::string& id = entry.first;
    if (const auto reported = reported_.find(id); reported != reported_.end()) {
      ties.emplace(id, AgentProcessMatcher::Match{reported->second, false});
    } else if (const auto matched = matches_.find(id); matched != matches_.end()) {
      ties.emplace(id, matched->second);
    }
  }
  return ties;
}

}  // namespace vessamire::watch
