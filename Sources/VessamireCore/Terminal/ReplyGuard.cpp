/*
 * Compares a remembered reply target with the current one; the checks run from lost host to
 * changed identity to foreground, and the first that fails names the refusal.
 */
#include "Terminal/ReplyGuard.h"

namespace vessamire {

namespace ReplyGuard {

Expected<HostedTarget, ReplyRefusal> confirm(const HostedTarget& chosen, const std::optional<PaneMatch>& current) {
  // A match whose target() is null is refused just like no match.
  const HostedTarget* now = current ? current->target() : nullptr;
  if (!now) return ReplyRefusal::noLongerHosted;
  const bool samePane = now->pane.host == chosen.pane.host && now->pane.paneID == chosen.pane.paneID &&
                        now->pane.stableID == chosen.pane.stableID;
  if (!samePane || now->agentPID != chosen.agentPID || now->agentStartedAt != chosen.agentStartedAt) {
    return ReplyRefusal::targetChanged;
  }
  if (!now->isInForeground) return ReplyRefusal::agentNotInFront;
  return *now;
}

}  // namespace ReplyGuard
}  // namespace vessamire
