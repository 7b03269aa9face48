#include "Scene/RoomGlyph.h"

#include <algorithm>

#include "Resident/CompanionAgent.h"

namespace vessamire::roomGlyph {

RoomGlyph of(ActivityKind kind) {
  switch (kind) {
    case ActivityKind::shellCommand: return RoomGlyph::terminal;
    case ActivityKind::research: return RoomGlyph::magnifier;
    case ActivityKind::edit: return RoomGlyph::pencil;
    case ActivityKind::push: return RoomGlyph::arrow;
    case ActivityKind::pullRequest: return RoomGlyph::branch;
  }
  return RoomGlyph::terminal;
}

std::optional<Shown> shown(const CompanionAgent& agent, Time now) {
  if (agent.status != AgentPanelStatus::working || !agent.activity) return std::nullopt;
  const Activity& activity = *agent.activity;
  // An activity stamped ahead of the clock counts from now, so a skewed
  // clock cannot keep a glyph up for longer than its linger.
  const Time since = activity.at < now ? activity.at : now;
  const bool isMilestone = activityKind::isMilestone(activity.kind);
  const Time until = since + (isMilestone ? milestoneLinger : linger);
  if (!(now < until)) return std::nullopt;
  return Shown{of(activity.kind), isMilestone, since, until};
}

}  // namespace vessamire::roomGlyph
