// Lets the lifecycle hooks' word on a session's status win over what the
// listeners inferred. `receive` takes the complete current list of stored
// reports (oldest first) and keeps the newest per session; `presenting`
// overlays status, working directory and last activity time on the given
// sessions for the enabled agents, and adds sessions only the hooks know.
// A waiting status from the hooks yields to a session that shows a status
// other than waiting after the report: the hooks say nothing more until the
// next event, so the end of the wait shows only in the session.
// A plain value: the caller guards it when it shares it between threads.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Lifecycle/LifecycleReport.h"
#include "Sessions/AgentSession.h"

namespace vessamire {

struct HookSessionPresentation {
  std::map<std::string, LifecycleReport> reports;  // by LifecycleReport::sessionID()
  std::map<std::string, SessionStatus> statuses;

  // Sessions missing from `batch` are forgotten; only strictly newer reports
  // replace stored ones.
  void receive(const std::vector<LifecycleReport>& batch);

  // The sessions with the overlay, latest `lastActivityAt` first (ties by
  // id); with no enabled agent, the sessions unchanged and in their order.
  std::vector<AgentSession> presenting(const std::vector<AgentSession>& sessions,
                                       const std::set<AgentKind>& enabled) const;

  bool operator==(const HookSessionPresentation&) const = default;
};

}  // namespace vessamire
