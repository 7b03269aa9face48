#include "Notifications/HookAttentionActivities.h"

#include <algorithm>

#include "Foundation/Overloaded.h"
#include "Foundation/StableOrder.h"

namespace vessamire {

namespace {

bool isWaiting(const LifecycleReport& report) { return report.status() == SessionStatus::waitingForUser; }

std::string activityPrefix(const LifecycleReport& report) { return "hook:" + report.id.uppercasedText() + ":"; }

// Whether the event sets a session's status or waiting state, which the
// hooks own for a session they cover. Prompts and tool uses set "working"
// too, but they are what the transcript alone can tell, so they stay.
bool setsStatus(const AgentEvent& event) {
  return std::visit(Overloaded{
                        [](const events::WaitingForUser&) { return true; },
                        [](const events::TurnCompleted&) { return true; },
                        [](const events::SessionEnded&) { return true; },
                        [](const events::QuestionAnswered&) { return true; },
                        [](const events::SessionStarted&) { return false; },
                        [](const events::PromptSubmitted&) { return false; },
                        [](const events::ToolUsed&) { return false; },
                        [](const events::CodePushed&) { return false; },
                        [](const events::PullRequestOpened&) { return false; },
                        [](const events::ResearchPerformed&) { return false; },
                        [](const events::SubAgentUpdated&) { return false; },
                    },
                    event);
}

// Whether a listener activity shows that the wait of a waiting report is over.
bool endsWait(const LifecycleReport& report, const AgentActivity& activity) {
  return isWaiting(report) && activity.timestamp > report.observedAt && isWaitEnd(activity.event);
}

// Whether a permission request is the one Claude Code sends for the question
// it asks: it runs its permission hook for AskUserQuestion too, about 100 ms
// after the hook that reported the question, and the report file keeps only
// the newer report (lumbra-hook now stores such a request as the question,
// a report written before does not). The transcript says so once its
// question line is there; before that, the question's own report read
// earlier does, unless the transcript shows work after it.
bool asksQuestion(const LifecycleReport& report, const std::optional<LifecycleReport>& previous,
                  const AgentSession* session) {
  if (report.event != LifecycleEvent::permissionRequest) return true;
  if (session && session->status == SessionStatus::waitingForUser && session->question &&
      session->question->kind != AgentQuestion::Kind::permission) {
    return true;
  }
  if (!previous || previous->event != LifecycleEvent::userQuestion) return false;
  return !(session && session->lastActivityAt > previous->observedAt);
}

AgentEvent stateEvent(const LifecycleReport& report, const std::optional<LifecycleReport>& previous,
                      const AgentSession* session) {
  const auto question = session ? session->question : std::nullopt;
  switch (report.status()) {
    case SessionStatus::working:
      if (report.event == LifecycleEvent::userPromptSubmit) return events::PromptSubmitted{"User prompt"};
      return events::ToolUsed{"Agent activity", ""};
    case SessionStatus::waitingForUser:
      if (!asksQuestion(report, previous, session)) return events::WaitingForUser{"Permission needed", question};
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
  std::erase_if(waitEnds, [&](const auto& entry) { return !ids.contains(entry.first); });

  std::map<std::string, const AgentSession*> byID;
  for (const auto& session : sessions) byID.try_emplace(session.id, &session);

  stableSort(kept, [](const LifecycleReport& a, const LifecycleReport& b) { return a.observedAt < b.observedAt; });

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
    const std::string prefix = activityPrefix(report);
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
      emit("state", stateEvent(report, previous, session));
    }
    // The transcript may have shown the end of this wait before the report was read.
    if (const auto end = waitEnds.find(sessionID); end != waitEnds.end()) {
      const bool after = end->second.timestamp > report.observedAt;
      if (after && isWaiting(report)) activities.push_back(std::move(end->second));
      if (!after || isWaiting(report)) waitEnds.erase(end);
    }
  }
  return activities;
}

std::vector<AgentActivity> HookAttentionActivities::passive(std::vector<AgentActivity> activities) {
  // Without a stored report every activity stays, in its order.
  if (reports.empty()) return activities;
  std::vector<AgentActivity> kept;
  kept.reserve(activities.size());
  for (auto& activity : activities) {
    const auto stored = reports.find(activity.sessionID);
    if (stored == reports.end()) {
      kept.push_back(std::move(activity));
      continue;
    }
    if (!setsStatus(activity.event) || endsWait(stored->second, activity)) {
      kept.push_back(std::move(activity));
    } else if (isWaitEnd(activity.event) && activity.timestamp > stored->second.observedAt) {
      // Held for a waiting report that is read after it.
      const auto held = waitEnds.find(activity.sessionID);
      if (held == waitEnds.end()) {
        waitEnds.emplace(activity.sessionID, activity);
      } else if (!(held->second.timestamp > activity.timestamp)) {
        held->second = activity;
      }
    }
  }
  return kept;
}

std::vector<AgentActivity> HookAttentionActivities::answered(std::string_view sessionID, Time at) const {
  const auto stored = reports.find(std::string(sessionID));
  if (stored == reports.end() || !(stored->second.observedAt <= at)) return {};
  return {AgentActivity{activityPrefix(stored->second) + "answered", stored->first, at, events::QuestionAnswered{}}};
}

}  // namespace vessamire
