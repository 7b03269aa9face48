#include "Notifications/HookAttentionActivities.h"

#include <algorithm>

namespace vessamire {

namespace {

bool isWaiting(const LifecycleReport& report) { return report.status() == SessionStatus::waitingForUser; }

AgentEvent stateEvent(const LifecycleReport& report, const AgentSession* session) {
  const auto question = session ? session->question : std::nullopt;
  switch (report.status()) {
    case SessionStatus::working:
      if (report.event == LifecycleEvent::userPromptSubmit) return events::PromptSubmitted{"User prompt"};
      return events::ToolUsed{"Agent activity", ""};
    case SessionStatus::waitingForUser:
      if (report.event == LifecycleEvent::permissionRequest) return events::WaitingForUser{"Permission needed", question};
      return events::WaitingForUser{"Question for you", question};
    case SessionStatus::idle: return events::TurnCompleted{};
    case SessionStatus::ended: return events::SessionEnded{};
  }
  return events::TurnCompleted{};
}

}  // namespace

std::vector<AgentActivity> HookAttentionActivities::receive(const std::vector<LifecycleReport>& current,
                                                            const std::set<AgentKind>& enabled,
                                                            const std::vector<AgentSession>& sessions) {
  std::vector<LifecycleReport> kept;
  for (const auto& report : current) {
    if (enabled.contains(report.agent)) kept.push_back(report);
  }
  std::set<std::string> ids;
  for (const auto& report : kept) ids.insert(report.sessionID());
  std::erase_if(reports, [&](const auto& entry) { return !ids.contains(entry.first); });

  std::map<std::string, const AgentSession*> byID;
  for (const auto& session : sessions) byID.try_emplace(session.id, &session);

  std::stable_sort(kept.begin(), kept.end(),
                   [](const LifecycleReport& a, const LifecycleReport& b) { return a.observedAt < b.observedAt; });

  std::vector<AgentActivity> activities;
  for (const auto& report : kept) {
    const std::string sessionID = report.sessionID();
    std::optional<LifecycleReport> previous;
    if (const auto stored = reports.find(sessionID); stored != reports.end()) {
      if (stored->second.observedAt >= report.observedAt) continue;
      previous = stored->second;
    }
    reports.insert_or_assign(sessionID, report);
    if (report.event == LifecycleEvent::sessionCompacted && previous) continue;

    const auto found = byID.find(sessionID);
    const AgentSession* session = found == byID.end() ? nullptr : found->second;
    const std::string prefix = "hook:" + report.id.uppercasedText() + ":";
    const auto emit = [&](const char* suffix, AgentEvent event) {
      activities.push_back(AgentActivity{prefix + suffix, sessionID, report.observedAt, std::move(event)});
    };
    const events::SessionStarted started{report.agent, report.workingDirectory,
                                         session ? session->title : std::nullopt};

    emit("session", started);
    if (previous && isWaiting(*previous) && !isWaiting(report)) emit("answered", events::QuestionAnswered{});
    if (report.event == LifecycleEvent::sessionStart || report.event == LifecycleEvent::interrupt) {
      emit("reset", events::SessionEnded{});
      emit("idle", started);
    } else if (report.event != LifecycleEvent::sessionCompacted || report.effectiveStatus) {
      emit("state", stateEvent(report, session));
    }
  }
  return activities;
}

std::vector<AgentActivity> HookAttentionActivities::passive(const std::vector<AgentActivity>& activities) const {
  std::vector<AgentActivity> kept;
  for (const auto& activity : activities) {
    if (!reports.contains(activity.sessionID)) kept.push_back(activity);
  }
  return kept;
}

}  // namespace vessamire
