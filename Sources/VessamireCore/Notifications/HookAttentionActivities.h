// Turns lifecycle reports into activities, the same currency the
// transcript listeners produce, so that applying them gives a session its
// status, waiting state and question from the hooks. It remembers the last
// report applied per session and emits only for strictly newer ones.
// Activity ids: "hook:" + the report's upper-case UUID + ":" + one of
// "session", "answered", "reset", "idle", "state".
//
// The hooks own a covered session's status; its transcript still tells
// everything else (prompts and tool uses with their summaries, milestones,
// sub-agents, titles). `passive` keeps those and drops only what would set
// the status or the waiting state, except what shows that a wait the hooks
// gave has ended: Claude Code sends no hook between a permission request
// and the tool's end, and none at all when the user interrupts the tool.
// A wait reads "Question for you" when the user is asked something, and
// "Permission needed" only for a tool's permission: Claude Code's permission
// request for its own question tool is the question's wait, as the
// session's transcript or the question's report read before tells.
// A working report says so also of a session whose transcript speaks:
// Claude Code stores a report a moment before the line it goes with and
// stamps the line a moment before the report, so a line read after its
// report is refused as older than the session's last activity. The
// prompt's report is then what begins the turn, and a tool's what keeps it
// working.
//
//   auto kept = hooks.passive(listenerActivities);
//   auto activities = hooks.receive(LifecycleReportFile::read(dir), enabled, sessions);
//   auto ended = hooks.answered(prompt.sessionID, now);  // after the app answered a prompt
//
// The order of these calls within a pass, and their place among the
// other rules a pass runs, is HostPass's (Host/HostPass.h): a host drives
// a pass through it rather than calling these one by one.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Lifecycle/LifecycleReport.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/AgentSession.h"

namespace vessamire {

struct HookAttentionActivities {
  std::map<std::string, LifecycleReport> reports;  // by LifecycleReport::sessionID()
  // Per session with a stored report, the latest wait end `passive` dropped
  // that is newer than that report: a waiting report read later still yields
  // to it, which `receive` then emits after the report's own activities.
  std::map<std::string, AgentActivity> waitEnds;

  // The activities of the reports of enabled agents that are newer than the
  // ones applied before, oldest report first. `sessions` are the sessions
  // as their transcripts tell them: a wait takes its question from them.
  [[nodiscard]] std::vector<AgentActivity> receive(const std::vector<LifecycleReport>& current, const std::set<AgentKind>& enabled,
                                     const std::vector<AgentSession>& sessions);

  // The listener activities, in order, without those of sessions with a
  // stored report that would set the status or the waiting state
  // (waitingForUser, turnCompleted, sessionEnded, questionAnswered). Of
  // these, one newer than a stored waiting report passes: it shows the
  // wait's end (the answer to a question, an interruption, the turn's end).
  [[nodiscard]] std::vector<AgentActivity> passive(std::vector<AgentActivity> activities);

  // The app answered a prompt of the session at `at`: a questionAnswered
  // activity at `at` that ends the wait the hooks gave, even when the
  // permission request's own report is read only later. Nothing for a
  // session without a stored report, or whose report is newer than `at`.
  [[nodiscard]] std::vector<AgentActivity> answered(std::string_view sessionID, Time at) const;

  // Whether an activity id is one these activities carry ("hook:" …).
  static bool isHookActivity(std::string_view activityID) { return activityID.starts_with("hook:"); }

  bool operator==(const HookAttentionActivities&) const = default;
};

}  // namespace vessamire
