#include "Lifecycle/HookSessionPresentation.h"

#include <algorithm>

namespace vessamire {

namespace {

// Claude Code sends no hook between a permission request and the tool's
// end, and none when the user interrupts the tool: a wait the hooks gave
// yields to what the session shows after it (the app's answer, an
// interruption, the turn's end), as long as that is not a wait itself.
bool waitHasEnded(SessionStatus hookStatus, const LifecycleReport& report, const AgentSession& session) {
  return hookStatus == SessionStatus::waitingForUser && session.status != SessionStatus::waitingForUser &&
         session.lastActivityAt > report.observedAt;
}

}  // namespace

void HookSessionPresentation::receive(const std::vector<LifecycleReport>& batch) {
  std::set<std::string> ids;
  for (const auto& report : batch) ids.insert(report.sessionID());
  std::erase_if(reports, [&](const auto& entry) { return !ids.contains(entry.first); });
  std::erase_if(statuses, [&](const auto& entry) { return !ids.contains(entry.first); });

  for (const auto& report : batch) {
    const std::string key = report.sessionID();
    if (const auto stored = reports.find(key); stored != reports.end() && stored->second.observedAt >= report.observedAt) {
      continue;
    }
    reports.insert_or_assign(key, report);
    // A compaction says nothing about the status unless the writer carried
    // the previous one over.
    if (report.event == LifecycleEvent::sessionCompacted && !report.effectiveStatus) continue;
    statuses.insert_or_assign(key, report.status());
  }
}

std::vector<AgentSession> HookSessionPresentation::presenting(const std::vector<AgentSession>& sessions,
                                                              const std::set<AgentKind>& enabled) const {
  if (enabled.empty()) return sessions;
  std::map<std::string, AgentSession> byID;
  for (const auto& session : sessions) byID.try_emplace(session.id, session);

  for (const auto& [key, report] : reports) {
    if (!enabled.contains(report.agent)) continue;
    auto found = byID.find(key);
    if (found == byID.end()) {
      AgentSession hookOnly;
      hookOnly.id = key;
      hookOnly.kind = report.agent;
      hookOnly.workingDirectory = report.workingDirectory;
      hookOnly.status = SessionStatus::idle;
      hookOnly.startedAt = report.observedAt;
      hookOnly.lastActivityAt = report.observedAt;
      found = byID.emplace(key, std::move(hookOnly)).first;
    }
    AgentSession& session = found->second;
    const auto status = statuses.find(key);
    if (status != statuses.end() && !waitHasEnded(status->second, report, session)) {
      session.status = status->second;
      if (status->second != SessionStatus::waitingForUser) session.question.reset();
    }
    session.workingDirectory = report.workingDirectory;
    if (report.observedAt >= session.lastActivityAt) session.lastActivityAt = report.observedAt;
  }

  std::vector<AgentSession> result;
  result.reserve(byID.size());
  for (auto& [id, session] : byID) result.push_back(std::move(session));
  std::sort(result.begin(), result.end(), [](const AgentSession& a, const AgentSession& b) {
    if (a.lastActivityAt != b.lastActivityAt) return a.lastActivityAt > b.lastActivityAt;
    return a.id < b.id;
  });
  return result;
}

}  // namespace vessamire
