/*
 * Judges whether the user is looking at a session through tests in a fixed order; the first that
 * applies gives both the answer and its reason. The early tests rule watching out, the later ones
 * lower it to probable, and `sure` is left when none applies.
 */
#include "Watching/WatchingRule.h"

namespace vessamire::WatchingRule {

namespace {

using Reason = WatchingVerdict::Reason;

// Step 9: another agent's host that the front application also shows. For
// a session in an active pane, hosts in panes of the same server do not
// count: the server shows one active pane at a time, and it is this one.
bool otherAgentInFront(const SessionHost& host, const Hosts& hosts, int32_t front) {
  const auto* ownPane = std::get_if<SessionHost::Pane>(&host.surface);
  for (const auto& [id, other] : hosts) {
    // The agent pid is compared, not the session id, so this skips the session's own entry and any
    // other session placed on the same agent.
    if (other.agentPID == host.agentPID || !other.applicationPIDs.contains(front)) continue;
    if (ownPane == nullptr) return true;
    const auto* otherPane = std::get_if<SessionHost::Pane>(&other.surface);
    if (otherPane == nullptr || otherPane->server != ownPane->server) return true;
  }
  return false;
}

}  // namespace

WatchingVerdict verdict(const std::string& sessionID, const Hosts& hosts, const Frontmost& frontmost) {
  if (!frontmost.canShowASession()) return {Watching::notWatching, Reason::frontCannotShowSession};
  const auto found = hosts.find(sessionID);
  if (found == hosts.end()) return {Watching::notWatching, Reason::noHost};
  const SessionHost& host = found->second;
  // Relies on `canShowASession` having ruled out a missing pid.
  const int32_t front = *frontmost.applicationPID;
  if (!host.applicationPIDs.contains(front)) return {Watching::notWatching, Reason::frontmostNotHost};

  const auto* pane = std::get_if<SessionHost::Pane>(&host.surface);
  // Must precede the certainty test: a host shared by several candidates carries their best focus,
  // so hidden means no candidate's pane is on screen, and even an uncertain host is ruled out.
  if (pane != nullptr && pane->focus == PaneFocus::hidden) return {Watching::notWatching, Reason::paneHidden};
  if (!host.isCertain) return {Watching::probablyWatching, Reason::ambiguousMatch};
  if (std::holds_alternative<SessionHost::Detached>(host.surface)) {
    return {Watching::probablyWatching, Reason::serverNotAsked};
  }
  if (pane != nullptr && !pane->focus) return {Watching::probablyWatching, Reason::paneFocusUnknown};
  if (pane != nullptr && pane->focus == PaneFocus::visible) {
    return {Watching::probablyWatching, Reason::paneBesideActive};
  }
  // Only a plain window or an active pane gets this far.
  if (otherAgentInFront(host, hosts, front)) return {Watching::probablyWatching, Reason::otherAgentsInApplication};
  if (frontmost.kind != HostApplicationKind::terminal) return {Watching::probablyWatching, Reason::notATerminal};
  return {Watching::watching, Reason::sure};
}

Watching watching(const std::string& sessionID, const Hosts& hosts, const Frontmost& frontmost) {
  return verdict(sessionID, hosts, frontmost).watching;
}

}  // namespace vessamire::WatchingRule
