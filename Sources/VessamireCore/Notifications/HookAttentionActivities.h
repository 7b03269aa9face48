// Turns lifecycle reports into activities, the same currency the
// transcript listeners produce, so that applying them gives a session its
// status, waiting state and question from the hooks. It remembers the last
// report applied per session and emits only for strictly newer ones.
// Activity ids: "hook:" + the report's upper-case UUID + ":" + one of
// "session", "answered", "reset", "idle", "state".
//
//   auto activities = hooks.receive(LifecycleReportFile::read(dir), enabled, sessions);
//   auto kept = hooks.passive(listenerActivities);
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Lifecycle/LifecycleReport.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/AgentSession.h"

namespace vessamire {

struct HookAttentionActivities {
  std::map<std::string, LifecycleReport> reports;  // by LifecycleReport::sessionID()

  // The activities of the reports of enabled agents that are newer than the
  // ones applied before, oldest report first.
  [[nodiscard]] std::vector<AgentActivity> receive(const std::vector<LifecycleReport>& current, const std::set<AgentKind>& enabled,
                                     const std::vector<AgentSession>& sessions);

  // The listener activities of sessions without a stored hook report.
  std::vector<AgentActivity> passive(const std::vector<AgentActivity>& activities) const;

  bool operator==(const HookAttentionActivities&) const = default;
};

}  // namespace vessamire
