// Lets the lifecycle hooks' word on a session's status win over what the
// listeners inferred. `receive` takes the complete current list of stored
// reports (oldest first) and keeps the newest per session; `presenting`
// overlays status, working directory and last activity time on the given
// sessions for the enabled agents, and adds sessions only the hooks know.
//
// A wait the hooks gave lasts until a newer report, or until one of the
// activities the app applied after the report ends it (`observe`): the
// app's answer, an interruption, the turn's or the session's end. The hooks
// say nothing more until their next event, so those ends show only in the
// activities. Other work the transcript shows meanwhile does not end it:
// Claude Code writes the rest of a message's parallel tool calls while the
// first one's permission is still open.
//
//   presentation.receive(LifecycleReportFile::read(dir));
//   presentation.observe(applied);  // what the pass applied to the registry
//   auto shown = presentation.presenting(registry.sessions(), enabled);
//
// HostPass (Host/HostPass.h) makes these calls in a pass's order. A plain
// value: the caller guards it when it shares it between threads.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Lifecycle/LifecycleReport.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/AgentSession.h"

namespace vessamire {

struct HookSessionPresentation {
  std::map<std::string, LifecycleReport> reports;  // by LifecycleReport::sessionID()
  std::map<std::string, SessionStatus> statuses;
  // Per session with a stored report, the time of the latest activity
  // observed that ends a wait.
  std::map<std::string, Time> waitEnds;

  // Sessions missing from `batch` are forgotten; only strictly newer reports
  // replace stored ones.
  void receive(const std::vector<LifecycleReport>& batch);

  // Notes the wait ends among the activities the app applied to its
  // sessions (listeners' activities past HookAttentionActivities::passive,
  // those it received from the reports, and its answers). Call it after
  // `receive` of the same pass: only sessions with a stored report are noted.
  void observe(const std::vector<AgentActivity>& applied);

  // The sessions with the overlay, latest `lastActivityAt` first (ties by
  // id); with no enabled agent, the sessions unchanged and in their order.
  std::vector<AgentSession> presenting(const std::vector<AgentSession>& sessions,
                                       const std::set<AgentKind>& enabled) const;

  bool operator==(const HookSessionPresentation&) const = default;
};

}  // namespace vessamire
