#include "SessionProcesses.h"

#include <algorithm>

#include "Jump/ClaudeSessionRecord.h"
#include "Jump/ClaudeSessionRecords.h"
#include "MachineProcesses.h"
#include "ProcessLiveness.h"

namespace vessamire::watch {

const SessionProcesses::Timing SessionProcesses::Timing::standard{};

SessionProcesses::Probes SessionProcesses::Probes::machine(const Environment& environment, const std::string& home) {
  return Probes{.processes = [] { return MachineProcesses::read(); },
                .known = [records = ClaudeSessionRecord::directory(environment, home)](
                             const ProcessTable& table) { return ClaudeSessionRecords::sessionOfAgent(table, records); },
                .runs = [](const ProcessReference& process) { return ProcessLiveness::runs(process); }};
}

namespace {

bool due(const std::optional<Time>& last, double every, Time now) {
  return !last || now - *last >= every || now < *last;
}

}  // namespace

std::optional<ProcessReference> SessionProcesses::named(const std::string& id) const {
  if (const auto reported = reported_.find(id); reported != reported_.end()) return reported->second;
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

  if (due(checkedAt_, timing_.checkEvery, now)) {
    const bool first = !checkedAt_;
    checkedAt_ = now;
    const auto look = [&](const std::string& id) {
      const auto process = named(id);
      if (!process || missing_.contains(id)) return;
      if (!probes_.runs(*process)) missing_.emplace(id, *process);
    };
    // The first pass shows no session yet: every recently reported one is looked at.
    if (first) {
      for (const auto& [id, at] : reportedAt_) {
        if (now - at < timing_.reportsShownFor) look(id);
      }
    }
    for (const auto& entry : shown_) look(entry.first);
  }

  std::set<std::string> gone;
  for (const auto& entry : missing_) gone.insert(entry.first);
  if (gone == gone_) return false;
  gone_ = std::move(gone);
  return true;
}

bool SessionProcesses::match(const std::vector<AgentSession>& shown, Time now) {
  std::vector<std::pair<std::string, std::optional<std::string>>> sessions;
  for (const AgentSession& session : shown) sessions.emplace_back(session.id, session.workingDirectory);
  std::sort(sessions.begin(), sessions.end());
  if (sessions != shown_ || due(matchedAt_, timing_.matchEvery, now)) {
    shown_ = std::move(sessions);
    matchedAt_ = now;
    matches_.clear();
    // Nothing shown, nothing to match: an idle watch reads no process.
    if (!shown.empty()) {
      const ProcessTable table = probes_.processes();
      matches_ = AgentProcessMatcher::match(shown, table, probes_.known(table));
    }
    std::set<std::string> ids;
    for (const AgentSession& session : shown) ids.insert(session.id);
    std::erase_if(matched_, [&](const auto& entry) { return !ids.contains(entry.first); });
    for (const auto& [id, match] : matches_) {
      if (match.process) {
        matched_.insert_or_assign(id, *match.process);
      } else if (match.isAmbiguous) {
        // Several could be its agent: none of them is missed when it quits.
        matched_.erase(id);
      }
    }
  }
  auto tied = ties();
  if (tied == tied_) return false;
  tied_ = std::move(tied);
  return true;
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
