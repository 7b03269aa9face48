/*
 * Three maps under the same session ids carry state from pass to pass: the newest report, the
 * status it gave and the latest end of a wait. Receiving a batch prunes and refreshes the first
 * two, observing activities advances the third, and presenting only reads them to build a fresh
 * list. Ends of waits are kept when a newer report arrives, because presenting compares their
 * times anyway.
 */
#include "Lifecycle/HookSessionPresentation.h"

#include <algorithm>

namespace vessamire {

namespace {

// Whether a wait the hooks gave has ended: an end of a wait was applied
// after its report, and the session does not wait again by itself.
bool waitHasEnded(SessionStatus hookStatus, bool endedAfterReport, const AgentSession& session) {
  // The session's own waiting status overrides the end, so a wait the listeners see as well stays
  // shown.
  return hookStatus == SessionStatus::waitingForUser && endedAfterReport &&
         session.status != SessionStatus::waitingForUser;
}

}  // namespace

void HookSessionPresentation::receive(const std::vector<LifecycleReport>& batch) {
  std::set<std::string> ids;
  for (const auto& report : batch) ids.insert(report.sessionID());
  // All three maps are pruned by the same ids, so no status or wait end outlives its report.
  std::erase_if(reports, [&](const auto& entry) { return !ids.contains(entry.first); });
  std::erase_if(statuses, [&](const auto& entry) { return !ids.contains(entry.first); });
  std::erase_if(waitEnds, [&](const auto& entry) { return !ids.contains(entry.first); });

  for (const auto& report : batch) {
    const std::string key = report.sessionID();
    // An equal time keeps the stored report, so receiving the same batch again changes nothing.
    if (const auto stored = reports.find(key); stored != reports.end() && stored->second.observedAt >= report.observedAt) {
      continue;
    }
    // The report is stored even when its status is not: after working at 10 and a compaction at
    // 20, the time is 20 and the status still working.
    reports.insert_or_assign(key, report);
    // A compaction says nothing about the status unless the writer carried
    // the previous one over.
    if (report.event == LifecycleEvent::sessionCompacted && !report.effectiveStatus) continue;
    statuses.insert_or_assign(key, report.status());
  }
}

void HookSessionPresentation::observe(const std::vector<AgentActivity>& applied) {
  // Without a report there is nothing to note, and a first pass applies
  // tens of thousands of activities.
  if (reports.empty()) return;
  for (const auto& activity : applied) {
    if (!isWaitEnd(activity.event) || !reports.contains(activity.sessionID)) continue;
    const auto [slot, inserted] = waitEnds.try_emplace(activity.sessionID, activity.timestamp);
    // Activities may come in any order of time; only a later one moves the noted end.
    if (!inserted && slot->second < activity.timestamp) slot->second = activity.timestamp;
  }
}

std::vector<AgentSession> HookSessionPresentation::presenting(const std::vector<AgentSession>& sessions,
                                                              const std::set<AgentKind>& enabled) const {
  if (enabled.empty()) return sessions;
  std::map<std::string, AgentSession> byID;
  // Of sessions sharing an id the first is kept and the others are dropped from the result.
  for (const auto& session : sessions) byID.try_emplace(session.id, session);

  for (const auto& [key, report] : reports) {
    if (!enabled.contains(report.agent)) continue;
    auto found = byID.find(key);
    if (found == byID.end()) {
      AgentSession hookOnly;
      hookOnly.id = key;
      hookOnly.kind = report.agent;
      hookOnly.workingDirectory = report.workingDirectory;
      // Idle is what remains visible when the hooks have given no status, as after a lone
      // compaction.
      hookOnly.status = SessionStatus::idle;
      hookOnly.startedAt = report.observedAt;
      hookOnly.lastActivityAt = report.observedAt;
      found = byID.emplace(key, std::move(hookOnly)).first;
    }
    AgentSession& session = found->second;
    const auto status = statuses.find(key);
    const auto waitEnd = waitEnds.find(key);
    // The end must be strictly later: a wait reported at 100 survives an end at 100 and yields to
    // one at 101.
    const bool endedAfterReport = waitEnd != waitEnds.end() && waitEnd->second > report.observedAt;
    if (status != statuses.end() && !waitHasEnded(status->second, endedAfterReport, session)) {
      session.status = status->second;
      // A question belongs to a wait, so one the listeners left behind goes when the hooks report
      // another status.
      if (status->second != SessionStatus::waitingForUser) session.question.reset();
    }
    session.workingDirectory = report.workingDirectory;
    // An older report still sets status and directory but never moves the last activity back.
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
