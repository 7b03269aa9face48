/*
 * Converts panel rows into companion agents, and chooses where a companion stands and which way it
 * turns. `huddleSpot` ranks the candidate spots by a grade and then by distance to the nearest
 * mate, while `facing` turns a companion toward the closest of the given spots. Nothing is kept
 * between calls.
 */
#include "Resident/RoomCompanions.h"

#include <cmath>
#include <limits>

#include "Scene/RoomCover.h"

namespace vessamire {

namespace {

// An empty list gives infinity, so without strangers no spot is graded as nearer to them than to
// the mates.
double nearest(const CompanionSpot& spot, const std::vector<CompanionSpot>& others) {
  double best = std::numeric_limits<double>::infinity();
  for (const CompanionSpot& other : others) best = std::min(best, spot.distance(other));
  return best;
}

}  // namespace

CompanionAgent RoomCompanions::agent(const AgentPanelModel::Row& row) {
  Agent agent{row.id, row.kind, row.status, row.title, std::nullopt, {}};
  if (row.activity) agent.activity = RoomGlyphActivity{*row.activity, row.lastActivityAt};
  if (row.subAgents) agent.subAgents = row.subAgents->workingIDs;
  return agent;
}

std::vector<CompanionAgent> RoomCompanions::agents(const AgentPanelModel& panel) {
  std::vector<Agent> result;
  result.reserve(panel.rows.size());
  for (const auto& row : panel.rows) result.push_back(agent(row));
  return result;
}

size_t RoomCompanions::piecesBehind(const Spot& spot, const std::vector<RoomPlacement>& placements) {
  return roomCover::piecesBehind(spot.depth(), placements);
}

std::optional<CompanionSpot> RoomCompanions::huddleSpot(const std::vector<Spot>& among, const std::vector<Spot>& mates,
                                                        const std::vector<Spot>& strangers, const Floor& floor) {
  const Spot* best = nullptr;
  int bestGrade = 0;
  double bestDistance = 0;
  for (const Spot& candidate : among) {
    const double mate = nearest(candidate, mates);
    const double stranger = nearest(candidate, strangers);
    // Lower grades win before distance counts: a grade 0 spot 5 away from a mate beats a perch 1
    // away. A hidden spot is still taken when there is nothing better.
    int grade = 0;
    if (floor.isHidden(candidate)) {
      grade = 3;
    } else if (floor.isPerch(candidate)) {
      grade = 2;
    } else if (stranger < mate) {
      grade = 1;
    }
    // Both comparisons are strict, so the earlier candidate wins a tie and the order of `among`
    // matters. Without mates every distance is infinite, and the first spot of the best grade is
    // kept.
    if (!best || grade < bestGrade || (grade == bestGrade && mate < bestDistance)) {
      best = &candidate;
      bestGrade = grade;
      bestDistance = mate;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

std::optional<Facing> RoomCompanions::facing(const Spot& spot, const std::vector<Spot>& toward) {
  if (spot.id == Spot::laptop().id || toward.empty()) return spot.facing;
  const Spot* target = &toward.front();
  double distance = spot.distance(*target);
  for (const Spot& other : toward) {
    const double d = spot.distance(other);
    if (d < distance) {
      target = &other;
      distance = d;
    }
  }
  // Column minus row grows toward the right of the screen. From (3, 3), a target at (5, 2) gives 3
  // − 0 = 3, so the companion turns front-right.
  const double dx = (target->column - target->row) - (spot.column - spot.row);
  // Nearly straight in front or behind: turning either way would look odd.
  if (!(std::fabs(dx) >= 0.25)) return spot.facing;
  return dx > 0 ? Facing::frontRight : Facing::frontLeft;
}

}  // namespace vessamire
