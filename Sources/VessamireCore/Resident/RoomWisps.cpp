/*
 * Hands out orbit slots to the sub-agents of placed companions, compares two such layouts, and
 * computes where a wisp is and whether the spirit hides it. Placing first keeps the earlier wisps
 * that still qualify, then fills the free slots in list order. The comparison works on whole
 * wisps, so parent, sub-agent and slot must all match for one to count as unchanged. An orbit
 * depends on just the wisp's id, slot and the time, which is why no motion state is stored.
 */
#include "Resident/RoomWisps.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <unordered_map>

#include "Scene/AgentSpiritArt.h"
#include "Scene/RoomLights.h"

namespace vessamire {

namespace {

using Wisp = RoomWisps::Wisp;
using Group = RoomWisps::Group;

// The index holds pointers to the items, and its keys are views of their ids, so the vector must
// outlive the index and must not change while it is in use.
template <class T, class Key>
std::unordered_map<std::string_view, const T*> firstByID(const std::vector<T>& items, Key key) {
  std::unordered_map<std::string_view, const T*> index;
  for (const T& item : items) index.emplace(key(item), &item);  // emplace keeps the first
  return index;
}

// Drops repeats but keeps first-seen order, which decides who gets a free slot. The views point
// into `ids`.
std::vector<std::string_view> distinct(const std::vector<std::string>& ids) {
  std::vector<std::string_view> result;
  std::set<std::string_view> seen;
  for (const std::string& id : ids) {
    if (seen.insert(id).second) result.push_back(id);
  }
  return result;
}

bool roomWispsContains(const std::vector<Wisp>& wisps, const Wisp& wisp) {
  return std::find(wisps.begin(), wisps.end(), wisp) != wisps.end();
}

// The kept wisps of a companion on the same spot as before: those whose slot
// is still in range and whose sub-agent is still listed. A group handed back
// with a slot or a sub-agent twice keeps only its first wisp for either.
std::vector<Wisp> kept(const Group& previous, const std::set<std::string_view>& listed, int64_t limit) {
  std::vector<Wisp> result;
  std::set<int64_t> slots;
  std::set<std::string_view> subAgents;
  for (const Wisp& wisp : previous.wisps) {
    if (wisp.slot < 0 || wisp.slot >= limit || !listed.contains(wisp.subAgentID)) continue;
    if (slots.contains(wisp.slot) || subAgents.contains(wisp.subAgentID)) continue;
    slots.insert(wisp.slot);
    subAgents.insert(wisp.subAgentID);
    result.push_back(wisp);
  }
  return result;
}

std::optional<Group> group(const CompanionAgent& agent, const CompanionPlacement& placement, const Group* previous,
                           int64_t limit) {
  // An ended companion gets no group at all, whereas a limit of 0 still yields a group whose
  // sub-agents all count as extra.
  if (placement.status == AgentPanelStatus::ended || agent.subAgents.empty()) return std::nullopt;
  const std::vector<std::string_view> ids = distinct(agent.subAgents);
  const std::set<std::string_view> listed(ids.begin(), ids.end());

  std::vector<Wisp> wisps;
  // A companion that moved starts with no kept wisps, so its slots are dealt afresh from 0.
  if (previous != nullptr && previous->spot == placement.spot) wisps = kept(*previous, listed, limit);
  std::set<int64_t> used;
  // Views into the agent's own list, which outlives this call; `wisps` grows
  // below and would move its strings.
  std::set<std::string_view> hasWisp;
  for (const Wisp& wisp : wisps) {
    used.insert(wisp.slot);
    hasWisp.insert(*listed.find(wisp.subAgentID));
  }

  // Free slots are taken in ascending order; counting up instead of listing
  // them all keeps a huge limit cheap.
  int64_t next = 0;
  // With limit 3, ids a, b, c, d and b kept in slot 1: a takes 0, b is skipped, c passes the used
  // slot 1 and takes 2, and d finds none left.
  for (std::string_view id : ids) {
    if (hasWisp.contains(id)) continue;
    while (next < limit && used.contains(next)) ++next;
    // `next` never goes down, so once it reaches the limit no later id can find a slot either.
    if (next >= limit) break;
    wisps.push_back(Wisp{agent.id, std::string(id), next});
    ++next;
  }
  // No two wisps share a slot, so a plain sort is as stable as it needs to be.
  std::sort(wisps.begin(), wisps.end(), [](const Wisp& a, const Wisp& b) { return a.slot < b.slot; });

  // Cannot be negative, since the wisps carry distinct ids that are all in `ids`. In the example
  // above it is 4 - 3 = 1.
  const auto extra = static_cast<int64_t>(ids.size()) - static_cast<int64_t>(wisps.size());
  return Group{agent.id, agent.kind, placement.status, placement.spot, std::move(wisps), extra};
}

// Rounded to the nearest whole number, halves away from zero.
double whole(double value) { return std::round(value); }

// Whether a real is a whole number an int64_t holds.
bool fitsInteger(double value) { return value >= -0x1p63 && value < 0x1p63; }

}  // namespace

std::string Wisp::id() const { return parentID + "/" + subAgentID; }

uint64_t RoomWisps::hash(std::string_view text) { return fnv1a64(text); }

RoomWisps::Orbit::Orbit(std::string_view id, int64_t slot) {
  // The second modulo makes a negative slot a valid row: slot -1 gives (-1 + 3) % 3 = 2.
  const auto row = static_cast<size_t>(((slot % 3) + 3) % 3);
  const uint64_t h = hash(id);
  // Two separate 16-bit pieces of the hash give u and v, each from 0 to just below 1, so the phase
  // and period nudges do not share bits. `2 * u - 1` then runs from -1 to just below 1.
  const double u = static_cast<double>(h % 65536) / 65536;
  const double v = static_cast<double>((h >> 32) % 65536) / 65536;
  phase = rests[row] + (2 * u - 1) * 0.012;
  period = (1 + (2 * v - 1) * 0.12) * basePeriod;
  across = widths[row];
  down = heights[row];
  rise = rises[row];
}

RoomWisps::Orbit::Offset RoomWisps::Orbit::offset(double time) const {
  // Phase and elapsed turns add up before the conversion to radians. Slot 0 with no nudge rests at
  // 0.535 of a turn, about 193 degrees: the sine is about -0.22 and the cosine about -0.98, so the
  // offset rounds to (-15, -4), in front.
  const double angle = (phase + time / period) * 2 * std::numbers::pi;
  const double sine = std::sin(angle);
  // The side is taken from the unrounded sine, so rounding y cannot flip it.
  return Offset{whole(across * std::cos(angle)), whole(rise + down * sine), sine > 0};
}

// The lower bound of 1 matters because `covers` divides by the scale.
RoomWisps::Occluder::Occluder(AgentKind kind, bool isMirrored, int64_t scale)
    : kind(kind), isMirrored(isMirrored), scale(std::max<int64_t>(scale, 1)) {}

bool RoomWisps::Occluder::covers(double x, double y) const {
  const auto units = static_cast<double>(scale);
  // The half puts the origin in the middle of the heart's pixel. At scale 3 that pixel spans x
  // from -1.5 up to 1.5, so x = 4 falls one column to its right. The row uses the same centre but
  // subtracts y, because rows count downward.
  const double centre = static_cast<double>(AgentSpiritArt::heart.column) + 0.5;
  double column = std::floor(x / units + centre);
  const double row = std::floor(centre - y / units);
  // The art is stored unflipped, so for a mirrored spirit the looked-up column is flipped instead:
  // column 0 becomes the last one.
  if (isMirrored) column = static_cast<double>(AgentSpiritArt::width - 1) - column;
  // NaN, infinities and pixels past any integer would make the conversion
  // undefined; none of them is on the spirit.
  if (!fitsInteger(column) || !fitsInteger(row)) return false;
  return AgentSpiritArt::covers(kind, static_cast<int64_t>(column), static_cast<int64_t>(row));
}

bool RoomWisps::Occluder::hides(const Orbit::Offset& offset) const {
  if (!offset.isBehind) return false;
  for (double dx : {-0.5, 0.5}) {
    for (double dy : {-0.5, 0.5}) {
      // One covered corner is enough. At scale 1 and offset (0, 0), the corners fall on the
      // heart's column and the next, and likewise for rows.
      if (covers(offset.x + dx, offset.y + dy)) return true;
    }
  }
  return false;
}

std::vector<Group> RoomWisps::place(const std::vector<CompanionAgent>& agents,
                                    const std::vector<CompanionPlacement>& placements, const std::vector<Group>& keeping,
                                    int64_t limit) {
  const auto agentByID = firstByID(agents, [](const CompanionAgent& agent) { return std::string_view(agent.id); });
  const auto previousByID = firstByID(keeping, [](const Group& group) { return std::string_view(group.parentID); });
  const int64_t slots = std::max<int64_t>(limit, 0);

  std::vector<Group> groups;
  for (const CompanionPlacement& placement : placements) {
    const auto agent = agentByID.find(placement.id);
    if (agent == agentByID.end()) continue;
    const auto previous = previousByID.find(agent->second->id);
    const Group* before = previous == previousByID.end() ? nullptr : previous->second;
    if (auto built = group(*agent->second, placement, before, slots)) groups.push_back(std::move(*built));
  }
  return groups;
}

RoomWisps::Changes RoomWisps::changes(const std::vector<Group>& from, const std::vector<Group>& to,
                                      const std::vector<CompanionAgent>& agents,
                                      const std::vector<CompanionPlacement>& placements) {
  const auto newByID = firstByID(to, [](const Group& group) { return std::string_view(group.parentID); });
  const auto oldByID = firstByID(from, [](const Group& group) { return std::string_view(group.parentID); });
  std::unordered_map<std::string_view, std::set<std::string_view>> subAgents;
  for (const CompanionAgent& agent : agents) {
    // The first entry of a repeated agent counts, as in `place`, so both judge by the same
    // sub-agent list.
    if (subAgents.contains(agent.id)) continue;
    subAgents[agent.id] = std::set<std::string_view>(agent.subAgents.begin(), agent.subAgents.end());
  }
  static const std::vector<Wisp> none;

  Changes result;
  for (const Group& old : from) {
    // Judged from the placements and not from `to`: a companion whose last sub-agent finished has
    // no new group, yet it stayed and its wisps must fold back.
    const bool stayed = std::any_of(placements.begin(), placements.end(), [&](const CompanionPlacement& placement) {
      return placement.id == old.parentID && placement.spot == old.spot && placement.status != AgentPanelStatus::ended;
    });
    const std::vector<Wisp>* reference = &none;
    if (stayed) {
      if (const auto found = newByID.find(old.parentID); found != newByID.end()) reference = &found->second->wisps;
    }
    const auto listed = subAgents.find(old.parentID);
    for (const Wisp& wisp : old.wisps) {
      if (roomWispsContains(*reference, wisp)) continue;
      const bool stillListed = listed != subAgents.end() && listed->second.contains(wisp.subAgentID);
      (!stayed || stillListed ? result.leaving : result.absorbing).push_back(wisp);
    }
  }
  for (const Group& now : to) {
    const std::vector<Wisp>* reference = &none;
    // After a move the old wisps are not consulted, so every wisp of the new group buds, even with
    // the same sub-agent and slot.
    if (const auto found = oldByID.find(now.parentID); found != oldByID.end() && found->second->spot == now.spot) {
      reference = &found->second->wisps;
    }
    for (const Wisp& wisp : now.wisps) {
      if (!roomWispsContains(*reference, wisp)) result.budding.push_back(wisp);
    }
  }
  return result;
}

std::optional<std::string> RoomWisps::summary(int64_t working) {
  if (working < 1) return std::nullopt;
  return std::to_string(working) + (working == 1 ? " sub-agent" : " sub-agents") + " working";
}

}  // namespace vessamire
