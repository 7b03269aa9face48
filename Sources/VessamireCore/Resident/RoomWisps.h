// The sub-agent wisps that circle a companion: which working sub-agents get
// a wisp and in which of the companion's orbit slots, what appeared, folded
// back or flew off between two layouts, each wisp's own orbit, and whether a
// wisp passing behind its companion is hidden by the companion's spirit.
//
// Pure functions of their arguments: continuity comes only from `keeping`,
// the groups returned last time. A wisp keeps its slot while its companion
// stays on the same spot, its sub-agent stays listed and its slot stays
// below the limit; every choice is made in list order.
//
//   auto groups = RoomWisps::place(agents, placements, previous);
//   auto changes = RoomWisps::changes(previous, groups, agents, placements);
//   auto offset = wisp.orbit().offset(animationSeconds);   // from the heart point, y up
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/AgentPanelStatus.h"
#include "Resident/CompanionAgent.h"
#include "Resident/CompanionPlacement.h"
#include "Resident/CompanionSpot.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

struct RoomWisps {
  // The standard number of orbit slots per companion.
  static constexpr int64_t limit = 3;

  // The path of one wisp: an ellipse around the companion's heart point
  // (`AgentSpiritArt::heart`), in drawing units with y growing upward.
  struct Orbit {
    // Rows by slot modulo 3: the phase at rest, the half-width, the
    // half-height and the rise of the ellipse's centre.
    static constexpr double rests[3] = {0.535, 0.965, 0.66};
    static constexpr double widths[3] = {15, 16, 12};
    static constexpr double heights[3] = {5, 6, 4};
    static constexpr double rises[3] = {-3, -4, -7};
    // The base seconds per turn; each wisp's own period is within 12 % of it.
    static constexpr double basePeriod = 6.4;

    struct Offset {
      double x = 0;
      double y = 0;
      bool isBehind = false;  // on the far side of the companion
      friend bool operator==(const Offset&, const Offset&) = default;
    };

    double phase = 0;   // fraction of a turn at time 0
    double period = 0;  // seconds per turn
    double across = 0;
    double down = 0;
    double rise = 0;

    Orbit() = default;
    // The orbit of the wisp with that id in that slot: the slot (modulo 3,
    // negative slots included) picks the ellipse; the id's hash nudges the
    // phase by up to 0.012 of a turn and the period into 5.632 … 7.168 s.
    Orbit(std::string_view id, int64_t slot);

    // The offset at `time` seconds, x and y rounded to whole units (halves
    // away from zero); behind while on the upper half of the ellipse.
    Offset offset(double time) const;
    Offset rest() const { return offset(0); }

    friend bool operator==(const Orbit&, const Orbit&) = default;
  };

  struct Wisp {
    std::string parentID;  // the companion's agent id
    std::string subAgentID;
    int64_t slot = 0;  // 0 … limit − 1

    // parentID + "/" + subAgentID.
    std::string id() const;
    Orbit orbit() const { return Orbit(id(), slot); }
    friend bool operator==(const Wisp&, const Wisp&) = default;
  };

  // The wisps of one placed companion.
  struct Group {
    std::string parentID;
    AgentKind kind = AgentKind::claudeCode;  // picks the wisps' colours
    AgentPanelStatus status = AgentPanelStatus::working;
    CompanionSpot spot;
    std::vector<Wisp> wisps;  // ascending slot order
    int64_t extra = 0;        // distinct sub-agents without a wisp
    friend bool operator==(const Group&, const Group&) = default;
  };

  // What changed between two layouts, in group order and, within a group,
  // wisp order.
  struct Changes {
    std::vector<Wisp> budding;    // appear
    std::vector<Wisp> absorbing;  // fold back: the companion stayed, the sub-agent finished
    std::vector<Wisp> leaving;    // fly off: the companion left, or the sub-agent lost its wisp
    friend bool operator==(const Changes&, const Changes&) = default;
  };

  // The companion's spirit as something a wisp can pass behind.
  struct Occluder {
    AgentKind kind = AgentKind::claudeCode;
    bool isMirrored = false;  // spirit drawn flipped left to right
    int64_t scale = 1;        // drawing units per art pixel, at least 1

    // A scale below 1 is stored as 1.
    Occluder(AgentKind kind, bool isMirrored, int64_t scale);

    // Whether the spirit's first frame is opaque at the point (x, y), in
    // drawing units from the heart point with y up. A point that is not
    // finite, or whose pixel lies outside the spirit, covers nothing.
    bool covers(double x, double y) const;
    // Behind the companion and covered at any corner of the unit square
    // around the offset.
    bool hides(const Orbit::Offset& offset) const;
  };

  // The wisp groups of the placed companions, in placement order. None for
  // a placement without its agent, one that ended, or an agent without
  // sub-agents. A sub-agent listed twice counts once; an agent or previous
  // group listed twice counts by its first entry; a negative limit is 0 (a
  // group with no wisps, every sub-agent in `extra`).
  [[nodiscard]] static std::vector<Group> place(const std::vector<CompanionAgent>& agents,
                                                const std::vector<CompanionPlacement>& placements,
                                                const std::vector<Group>& keeping, int64_t limit = RoomWisps::limit);
  // What changed from `from` to `to`, given the agents and the new
  // placements.
  [[nodiscard]] static Changes changes(const std::vector<Group>& from, const std::vector<Group>& to,
                                       const std::vector<CompanionAgent>& agents,
                                       const std::vector<CompanionPlacement>& placements);
  // "1 sub-agent working", "2 sub-agents working", …; none below 1.
  static std::optional<std::string> summary(int64_t working);
  // The 64-bit FNV-1a hash of the text's bytes.
  static uint64_t hash(std::string_view text);
};

}  // namespace vessamire
