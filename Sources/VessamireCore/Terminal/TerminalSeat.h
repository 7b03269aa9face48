// Where an agent process sits on the machine when no multiplexer pane hosts
// it: the GUI application above it (and which of the three terminals that
// is, if any), its terminal device, and whether it holds that terminal's
// foreground. SeatGuard is the re-check made just before typing: the seat
// the user saw must still be the seat of the same agent, on the same device,
// in the same application, with the agent in front. Plain values; pure.
//
//   auto seat = TerminalSeat::of(agent, table);
//   ... later, before typing:
//   auto confirmed = SeatGuard::confirm(*seat, TerminalSeat::of(agentNow, tableNow));
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Jump/RunningProcess.h"
#include "Terminal/PaneMatch.h"
#include "Terminal/TerminalApp.h"

namespace vessamire {

struct TerminalSeat {
  // None when the hosting application is not one of the three terminals.
  std::optional<TerminalApp> app;
  int32_t applicationPID = 0;
  int32_t agentPID = 0;
  std::optional<Time> agentStartedAt;
  // The agent's terminal device without "/dev/", as the table names it.
  std::optional<std::string> tty;
  bool isInForeground = false;

  // The nearest ancestor of `agent` (never the agent itself) that is a GUI
  // application of `table`; none when the parent chain breaks, reaches pid
  // 0 or 1, or loops. The first entry wins when pids repeat.
  static std::optional<TerminalSeat> of(const RunningProcess& agent, const ProcessTable& table);

  // "/dev/" and the tty; none without one.
  std::optional<std::string> devicePath() const;

  bool operator==(const TerminalSeat&) const = default;
};

namespace SeatGuard {

// `current`: the agent's seat now, none when it has none. Gives the fresh
// seat, or noLongerHosted (no seat now), targetChanged (other application,
// agent, start time or device; also when neither has a device), or
// agentNotInFront.
[[nodiscard]] Expected<TerminalSeat, ReplyRefusal> confirm(const TerminalSeat& remembered,
                                                           const std::optional<TerminalSeat>& current);

}  // namespace SeatGuard
}  // namespace vessamire
