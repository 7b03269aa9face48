// The spots a companion of each status is offered, most preferred first.
#include <algorithm>
#include <array>
#include <functional>
#include <tuple>

#include "Foundation/StableOrder.h"
#include "Resident/RoomCompanions.h"
#include "Scene/RoomCover.h"

namespace vessamire {

namespace {

using Spot = CompanionSpot;

// The named spots each status prefers, most preferred first.
std::vector<const Spot*> preferred(AgentPanelStatus status) {
  switch (status) {
    case AgentPanelStatus::waiting:
      return {&Spot::right(), &Spot::back(), &Spot::nook(), &Spot::bedside(), &Spot::front()};
    case AgentPanelStatus::working:
      return {&Spot::laptop(), &Spot::back(), &Spot::right(), &Spot::nook(), &Spot::bedside(), &Spot::front()};
    case AgentPanelStatus::idle:
      return {&Spot::nook(), &Spot::back(), &Spot::right(), &Spot::bedside(), &Spot::front()};
    case AgentPanelStatus::ended:
      return {&Spot::bedside(), &Spot::nook(), &Spot::back(), &Spot::right(), &Spot::front()};
  }
  return {};
}

bool includes(const CompanionFloor::PieceIDs& placed, const CompanionFloor::PieceIDs& wanted) {
  return std::includes(placed.begin(), placed.end(), wanted.begin(), wanted.end());
}

bool besidePlaced(const Spot& spot, const CompanionFloor& floor) {
  if (spot.beside.empty()) return true;
  return std::any_of(spot.beside.begin(), spot.beside.end(), [&](const std::string& id) { return floor.has(id); });
}

// Waiting companions come forward, working ones close to the desk, idle
// ones to the back, ended ones to the bed.
// `desk` is the floor's desk, worked out once by the caller (only working
// companions need it).
std::function<double(const Spot&)> keyFor(AgentPanelStatus status, const CompanionFloor& floor,
                                          const std::optional<Spot>& desk) {
  const auto front = [](const Spot& spot) { return -spot.depth(); };
  const auto back = [](const Spot& spot) { return spot.depth(); };
  switch (status) {
    case AgentPanelStatus::waiting: return front;
    case AgentPanelStatus::working:
      if (desk) return [seat = *desk](const Spot& spot) { return spot.distance(seat); };
      return front;
    case AgentPanelStatus::idle: return back;
    case AgentPanelStatus::ended:
      if (auto bed = floor.spot(Spot::bedside(), "bed")) return [bed = *bed](const Spot& spot) { return spot.distance(bed); };
      return back;
  }
  return back;
}

void sortFor(std::vector<Spot>& spots, const std::function<double(const Spot&)>& key) {
  std::vector<std::tuple<double, double, double, size_t>> order;
  order.reserve(spots.size());
  for (size_t i = 0; i < spots.size(); ++i) order.emplace_back(key(spots[i]), spots[i].row, spots[i].column, i);
  stableSort(order, [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) < std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
  });
  std::vector<Spot> sorted;
  sorted.reserve(spots.size());
  for (const auto& entry : order) sorted.push_back(std::move(spots[std::get<3>(entry)]));
  spots = std::move(sorted);
}

std::vector<Spot> singleTiles(const CompanionFloor& floor, AgentPanelStatus status, const std::vector<Spot>& besides,
                              const std::optional<Spot>& desk) {
  std::set<RoomTile> excluded = floor.kept();
  for (const Spot& spot : besides) excluded.insert(CompanionFloor::tile(spot));

  std::vector<Spot> tiles;
  std::vector<Spot> perches;
  for (int64_t r = 0; r < floor.grid().rows; ++r) {
    for (int64_t c = 0; c < floor.grid().columns; ++c) {
      const RoomTile at{c, r};
      if (excluded.count(at)) continue;
      const std::optional<std::string_view> piece = floor.standingOn(at);
      if (!piece) {
        tiles.push_back(Spot::onTile(c, r));
        continue;
      }
      // Tall pieces, pieces whose art spreads over other tiles and the laptop
      // have no top a companion could sit on.
      const bool noTop = roomCover::tall().count(*piece) || roomCover::footprints().count(*piece) ||
                         *piece == WorkArea::pieceID;
      if (!noTop) perches.push_back(Spot::perch(c, r));
    }
  }
  const auto key = keyFor(status, floor, desk);
  sortFor(tiles, key);
  sortFor(perches, key);
  tiles.insert(tiles.end(), std::make_move_iterator(perches.begin()), std::make_move_iterator(perches.end()));
  return tiles;
}

}  // namespace

std::vector<CompanionSpot> CompanionFloor::others(AgentPanelStatus status, const std::vector<Spot>& besides) const {
  return singleTiles(*this, status, besides, status == AgentPanelStatus::working ? desk() : std::nullopt);
}

std::vector<CompanionSpot> RoomCompanions::spots(AgentPanelStatus status, const Floor& floor) {
  const PieceIDs placed = floor.pieces();
  // Building the work area is the costly step: once per call.
  const std::optional<Spot> desk = status == AgentPanelStatus::working ? floor.desk() : std::nullopt;
  std::vector<Spot> offered;
  for (const Spot* spot : preferred(status)) {
    if (!includes(placed, spot->required)) continue;
    if (spot->id == Spot::laptop().id) {
      if (desk) offered.push_back(*desk);
      continue;
    }
    if (floor.isFree(Floor::tile(*spot))) offered.push_back(*spot);
  }
  // A spot beside pieces that are not there (the bedside without a bed)
  // goes behind the ones that make sense now.
  stablePartition(offered, [&](const Spot& spot) { return besidePlaced(spot, floor); });
  for (const Spot& spot : Spot::all()) {
    if (spot.isForMates) offered.push_back(spot);
  }
  std::vector<Spot> singles = singleTiles(floor, status, offered, desk);
  offered.insert(offered.end(), std::make_move_iterator(singles.begin()), std::make_move_iterator(singles.end()));
  stablePartition(offered, [&](const Spot& spot) { return !floor.isHidden(spot); });
  return offered;
}

std::vector<CompanionSpot> RoomCompanions::spots(AgentPanelStatus status, const PieceIDs& unlocked) {
  return spots(status, Floor::standard(unlocked));
}

}  // namespace vessamire
