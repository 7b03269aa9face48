// The last check before a reply is typed into a pane: the session must
// still be hosted, by the same pane (host, pane id, stable id) and the same
// agent process (pid and start time, so a restarted agent that reused the
// pid is caught), and the agent must hold the pane's foreground. A
// confirmed target is the current one, carrying the freshest pane data.
//
//   const auto confirmed = ReplyGuard::confirm(chosen, currentMatchOfSession);
//   if (!confirmed) card.hint = hint(confirmed.error());
//   else (void)driver.sendText(reply, confirmed->pane);
#pragma once

#include <optional>

#include "Foundation/Expected.h"
#include "Terminal/PaneMatch.h"

namespace vessamire::ReplyGuard {

// `current` is the session's match now; none when it has no match.
[[nodiscard]] Expected<HostedTarget, ReplyRefusal> confirm(const HostedTarget& chosen,
                                                           const std::optional<PaneMatch>& current);

}  // namespace vessamire::ReplyGuard
