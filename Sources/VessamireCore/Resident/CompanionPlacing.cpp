// Handing out spots to companions: keep places while statuses hold, give the
// desk to a working agent, huddle mates, space out busy projects.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>

#include "Foundation/StableOrder.h"
#include "Resident/RoomCompanions.h"

namespace vessamire {

namespace {

using Agent = CompanionAgent;
using Spot = CompanionSpot;
using Placement = CompanionPlacement;

// Companions of agents of different projects stand at least this far apart
// when the room allows.
constexpr double spacing = 1.5;

// Compares whole spots, not ids, so a spot that has moved with its piece since last time is not
// found.
bool companionPlacingContains(const std::vector<Spot>& spots, const Spot& spot) {
  return std::find(spots.begin(), spots.end(), spot) != spots.end();
}

// Two agents without a project are not mates, even though their empty projects would compare
// equal.
bool sameProject(const Agent& a, const Agent& b) { return a.project && b.project && *a.project == *b.project; }

// b belongs to a project, and it is not a's.
bool strangers(const Agent& a, const Agent& b) { return b.project && (!a.project || *a.project != *b.project); }

// Working state of a single place call. It holds references to the caller's floor and keeper spot,
// so it must not outlive them, and keeperTile must be set whenever resident is.
struct Placing {
  const CompanionFloor& floor;
  const std::optional<Spot>& resident;
  std::optional<CompanionFloor::Tile> keeperTile;
  // One slot per status, indexed by the status's raw value. An unset slot means not worked out
  // yet, while an empty list is a valid result that is not computed again.
  std::array<std::optional<std::vector<Spot>>, 4> candidatesByStatus;

  bool isKeepers(const Spot& spot) const {
    // The tile is compared as well as the id, so a differently named spot on the keeper's tile is
    // also ruled out. Testing resident first is what makes reading keeperTile valid.
    return resident && (spot.id == resident->id || CompanionFloor::tile(spot) == *keeperTile);
  }

  // Worked out once per status and call.
  const std::vector<Spot>& candidates(AgentPanelStatus status) {
    auto& cached = candidatesByStatus[static_cast<size_t>(agentPanelStatus::rawValue(status))];
    if (!cached) {
      std::vector<Spot> spots = RoomCompanions::spots(status, floor);
      std::erase_if(spots, [&](const Spot& spot) { return isKeepers(spot); });
      cached = std::move(spots);
    }
    return *cached;
  }

  std::vector<Spot> matesSpots() const {
    std::vector<Spot> spots;
    for (const Spot& spot : Spot::all()) {
      // These spots skip the per-status lists, so the checks for a free tile and for the keeper
      // have to be made here.
      if (spot.isForMates && floor.isFree(CompanionFloor::tile(spot)) && !isKeepers(spot)) spots.push_back(spot);
    }
    return spots;
  }
};

// Agents once each (first entry), most urgent status first, then those
// that stood somewhere before, then in the given order.
std::vector<const Agent*> ordered(const std::vector<Agent>& agents,
                                  const std::map<std::string_view, const Placement*>& previous) {
  // The pointers refer into the caller's list, which must stay unchanged while they are in use.
  std::vector<const Agent*> unique;
  std::set<std::string_view> seen;
  for (const Agent& agent : agents) {
    if (seen.insert(agent.id).second) unique.push_back(&agent);
  }
  stableSort(unique, [&](const Agent* a, const Agent* b) {
    const auto rank = [&](const Agent* agent) {
      // Pairs compare status first, so a newcomer with a more urgent status still goes ahead of a
      // settled agent. Within one status, 0 for a known id sorts before 1 for a new one, and the
      // stable sort keeps the given order among equals.
      return std::make_pair(agentPanelStatus::rawValue(agent->status), previous.count(agent->id) ? 0 : 1);
    };
    return rank(a) < rank(b);
  });
  return unique;
}

}  // namespace

// Works in three passes over the ordered agents: keep the old spots that still hold, choose spots
// for the rest one by one, then work out facings. The result is in that order of urgency, not in
// the order the agents were given.
std::vector<CompanionPlacement> RoomCompanions::place(const std::vector<Agent>& agents, const Floor& floor,
                                                      const std::vector<Placement>& keeping,
                                                      const std::optional<Spot>& resident, const SpotIDs& reserved,
                                                      int64_t most) {
  std::map<std::string_view, const Placement*> previous;
  for (const Placement& placement : keeping) previous.try_emplace(placement.id, &placement);

  std::vector<const Agent*> chosen = ordered(agents, previous);
  // Zero or a negative limit places nobody, and a limit of 10 with 3 agents gives 3. The cut comes
  // after the sorting, so the last in order are the ones dropped.
  const size_t count = most <= 0 ? 0 : static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(most), chosen.size()));
  chosen.resize(count);

  Placing placing{floor, resident, resident ? std::optional(Floor::tile(*resident)) : std::nullopt, {}};
  const std::vector<Spot> matesSpots = placing.matesSpots();
  // Spots are claimed by id. Starting from the reserved ids blocks them for companions that would
  // otherwise keep their place too.
  SpotIDs taken = reserved;
  std::vector<std::optional<Spot>> spotOf(chosen.size());

  // Companions whose status holds stay where they stood, while that spot is
  // still offered and nobody took it.
  for (size_t i = 0; i < chosen.size(); ++i) {
    const auto found = previous.find(chosen[i]->id);
    if (found == previous.end()) continue;
    const Placement& before = *found->second;
    if (before.status != chosen[i]->status || taken.count(before.spot.id)) continue;
    // The spot must still be offered exactly as it was, so one whose piece has moved is given up
    // and the agent chooses again below. This pass finishes before any new choice, so a newcomer
    // cannot take a spot that can be kept.
    if (!companionPlacingContains(matesSpots, before.spot) && !companionPlacingContains(placing.candidates(chosen[i]->status), before.spot)) continue;
    taken.insert(before.spot.id);
    spotOf[i] = before.spot;
  }

  std::map<std::string_view, int> members;
  // Counts the agents left after the cut, whether or not they get a spot. A project with one agent
  // here is not busy, even if others of it were dropped.
  for (const Agent* agent : chosen) {
    if (agent->project) ++members[*agent->project];
  }
  const auto isBusy = [&](const std::optional<std::string>& project) {
    if (!project) return false;
    const auto found = members.find(*project);
    return found != members.end() && found->second > 1;
  };

  // Each choice is written to spotOf at once, so later agents see it when they look for mates and
  // strangers.
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (spotOf[i]) continue;
    const Agent& agent = *chosen[i];
    std::vector<Spot> free;
    for (const Spot& spot : placing.candidates(agent.status)) {
      if (!taken.count(spot.id)) free.push_back(spot);
    }
    std::vector<Spot> mates;
    std::vector<Spot> others;
    for (size_t j = 0; j < chosen.size(); ++j) {
      if (j == i || !spotOf[j]) continue;
      // A companion without a project lands in neither list, so it neither attracts nor repels
      // this agent.
      if (sameProject(agent, *chosen[j])) mates.push_back(*spotOf[j]);
      else if (strangers(agent, *chosen[j])) others.push_back(*spotOf[j]);
    }

    std::optional<Spot> chosenSpot;
    // The desk goes to a working agent only when it leads the free candidates, and it is taken
    // before mates or spacing are considered.
    if (agent.status == AgentPanelStatus::working && !free.empty() && free.front().id == Spot::laptop().id) {
      chosenSpot = free.front();
    } else if (!mates.empty()) {
      std::vector<Spot> among = free;
      for (const Spot& spot : matesSpots) {
        if (!taken.count(spot.id)) among.push_back(spot);
      }
      chosenSpot = huddleSpot(among, mates, others, floor);
    } else if (!free.empty()) {
      // Keep away from other projects' companions; a lone project only
      // from the busy ones.
      std::vector<Spot> avoid;
      const bool ownIsBusy = isBusy(agent.project);
      for (size_t j = 0; j < chosen.size(); ++j) {
        if (j == i || !spotOf[j] || !strangers(agent, *chosen[j])) continue;
        // Two lone agents of different projects ignore each other and may stand close. Once either
        // project has two or more agents, the spot counts as one to avoid.
        if (ownIsBusy || isBusy(chosen[j]->project)) avoid.push_back(*spotOf[j]);
      }
      // Takes the first free spot in preference order that is far enough from all of those. With a
      // stranger on "back", "nook" is passed over: dx = 1 and dy = 0.5 give about 1.12, below 1.5.
      // With nobody to avoid, the first free spot passes.
      const auto spaced = std::find_if(free.begin(), free.end(), [&](const Spot& spot) {
        return std::all_of(avoid.begin(), avoid.end(), [&](const Spot& other) { return spot.distance(other) >= spacing; });
      });
      // Spacing is a wish, not a condition: in a crowded room the agent still gets its first free
      // spot.
      chosenSpot = spaced != free.end() ? *spaced : free.front();
    }
    // An agent without a spot is left out of the result instead of being given a shared one.
    if (!chosenSpot) continue;
    taken.insert(chosenSpot->id);
    spotOf[i] = std::move(chosenSpot);
  }

  std::vector<Placement> result;
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (!spotOf[i]) continue;
    // Facings wait until all spots are settled, so that mates placed later count as well.
    std::vector<Spot> mates;
    for (size_t j = 0; j < chosen.size(); ++j) {
      if (j != i && spotOf[j] && sameProject(*chosen[i], *chosen[j])) mates.push_back(*spotOf[j]);
    }
    result.emplace_back(*chosen[i], *spotOf[i], facing(*spotOf[i], mates));
  }
  return result;
}

std::vector<CompanionPlacement> RoomCompanions::place(const std::vector<Agent>& agents, const PieceIDs& unlocked,
                                                      const std::vector<Placement>& keeping, const SpotIDs& reserved,
                                                      int64_t most) {
  // No keeper is passed, so no spot is withheld on the keeper's account; callers can use the
  // reserved ids for that.
  return place(agents, Floor::standard(unlocked), keeping, std::nullopt, reserved, most);
}

std::vector<CompanionPlacement> RoomCompanions::place(const std::vector<AgentPanelModel::Row>& rows,
                                                      const PieceIDs& unlocked, const std::vector<Placement>& keeping,
                                                      const SpotIDs& reserved, int64_t most) {
  std::vector<Agent> agents;
  agents.reserve(rows.size());
  for (const auto& row : rows) agents.push_back(agent(row));
  return place(agents, unlocked, keeping, reserved, most);
}

}  // namespace vessamire
