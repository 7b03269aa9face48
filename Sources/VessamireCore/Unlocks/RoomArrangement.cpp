/*
 * Checks and applies rearrangements of the placed pieces on copies of the game state. `move` and
 * `swap` pass the same gates: `movable` for the piece, `refusal` for the target by grid, layer and
 * fixed tiles, then, once the copy is changed, `workRefusal` for the tiles kept by the laptop.
 * `turn` rests on `nextFacing` alone, since the cell stays the same. `plan` tries a drop and
 * reports whether it would be a move or a swap, and `drop` then carries that out.
 */
#include "Unlocks/RoomArrangement.h"

#include <algorithm>

#include "Foundation/Text.h"
#include "Scene/RoomCover.h"

namespace vessamire {

namespace {

using Layer = RoomPlacement::Layer;

// The piece's placement after moving to `tile`: its own layer and facing,
// except that hanging pieces never store a facing.
RoomPlacement relocated(const RoomPlacement& current, RoomTile tile) {
  return {tile.column, tile.row, current.layer, current.layer == Layer::wall ? std::nullopt : current.facing};
}

// Does nothing for an id that is not placed; callers have passed `movable` by then. The flag goes
// up even when the new placement is the piece's home, and `settle` takes it down again in that
// case.
void set(VessamireState& state, std::string_view pieceID, const RoomPlacement& placement) {
  if (auto* entry = state.placed(pieceID)) {
    entry->placement = placement;
    entry->isArranged = true;
  }
}

}  // namespace

const std::set<RoomTile>& RoomArrangement::standardCoveredTiles() {
  static const std::set<RoomTile> tiles = {{0, 3}, {0, 2}};
  return tiles;
}

const RoomArrangement::Pins& RoomArrangement::standardPinned() {
  static const Pins pins = {{"bed", PinReason::fittedArt}, {"mystical-pet", PinReason::fittedArt}};
  return pins;
}

RoomArrangement RoomArrangement::standardSettings(const PieceCatalogue& catalogue) {
  return RoomArrangement{catalogue, {}, standardCoveredTiles(), standardPinned()};
}

const std::set<RoomTile>& RoomArrangement::standardCompanionTiles() {
  static const std::set<RoomTile> tiles = [] {
    // `standardSettings` has no companion tiles, so the area worked out here does not depend on
    // the set being built. The initialiser runs once, on the first call.
    const RoomArrangement rules = standardSettings();
    VessamireState home;
    for (const Piece& piece : rules.catalogue.pieces) home.pieces.push_back({piece.id, piece.placement, false});
    const auto area = rules.workArea(home);
    return area ? area->tiles() : std::set<RoomTile>{};
  }();
  return tiles;
}

bool RoomArrangement::isArranged(const VessamireState& state) const {
  // Entries the catalogue does not know are left out because `reset` does not clear their flag;
  // right after a reset this therefore gives false.
  return std::any_of(state.pieces.begin(), state.pieces.end(),
                     [&](const auto& entry) { return entry.isArranged && catalogue.piece(entry.pieceID); });
}

VessamireState RoomArrangement::reset(VessamireState state) const {
  for (auto& entry : state.pieces) {
    if (const Piece* piece = catalogue.piece(entry.pieceID)) {
      entry.placement = piece->placement;
      entry.isArranged = false;
    }
  }
  return state;
}

std::string RoomArrangement::name(std::string_view pieceID) const {
  const Piece* piece = catalogue.piece(pieceID);
  // The fallback keeps the sentence whole for an unknown id: "That piece is not in your room."
  return piece ? piece->name : "That piece";
}

std::string RoomArrangement::reason(const Refusal& refusal) const {
  struct Sentence {
    const RoomArrangement& rules;
    std::string operator()(const refusal::NotInRoom& r) const { return rules.name(r.pieceID) + " is not in your room."; }
    std::string operator()(const refusal::Pinned& r) const {
      // Lowercased because the name stands mid-sentence here, while the `NotInRoom` and `Occupied`
      // sentences begin with it.
      const std::string name = text::lowercased(rules.name(r.pieceID));
      switch (r.reason) {
        case PinReason::companionSpot: return "The " + name + " stays where your agent works.";
        case PinReason::fittedArt: return "The " + name + " only fits where it is.";
      }
      return "The " + name + " only fits where it is.";
    }
    std::string operator()(const refusal::Occupied& r) const { return rules.name(r.by) + " is already there."; }
    std::string operator()(const refusal::OutsideRoom&) const { return "That is outside the room."; }
    std::string operator()(const refusal::DifferentLayer&) const { return "Those two cannot change places."; }
    std::string operator()(const refusal::NotAgainstWall&) const { return "It hangs on a wall, so it needs a tile against one."; }
    std::string operator()(const refusal::KeptForCompanions&) const {
      return "That is kept clear beside your laptop, for what your agents bring.";
    }
    std::string operator()(const refusal::CoveredByFurniture&) const { return "The bed and its nightstand are there."; }
    std::string operator()(const refusal::SamePlace&) const { return "It is already there."; }
    std::string operator()(const refusal::NoFront&) const { return "It looks the same from every side."; }
    std::string operator()(const refusal::HangsOnWall&) const { return "It faces the way its wall does."; }
  };
  // `std::visit` needs an overload for each alternative, so a refusal type added to the variant
  // without a sentence above does not compile.
  return std::visit(Sentence{*this}, refusal);
}

Expected<VessamireState::PlacedPiece, RoomArrangement::Refusal> RoomArrangement::movable(std::string_view pieceID,
                                                                                      const VessamireState& state) const {
  const auto* entry = state.placed(pieceID);
  // Absence is tested before pins, so a pinned piece missing from the room is reported as not in
  // it. Callers rely on success here: `nextFacing` dereferences the catalogue lookup, and `turn`
  // the placement, without testing them again.
  if (!catalogue.piece(pieceID) || !entry) return Refusal{refusal::NotInRoom{std::string(pieceID)}};
  if (auto pin = pinned.find(pieceID); pin != pinned.end()) return Refusal{refusal::Pinned{std::string(pieceID), pin->second}};
  return *entry;
}

// The first test that fails is the one reported. With the standard covered tiles, an object sent
// to (0, 2) gets `CoveredByFurniture`, while a floor piece may go there if the grid contains it. A
// tile in both sets counts as kept for companions. Whether another piece holds the cell is not
// looked at here; callers use `occupant` for that.
std::optional<RoomArrangement::Refusal> RoomArrangement::refusal(const RoomPlacement& from, const RoomPlacement& to) const {
  if (!catalogue.grid.contains(to)) return refusal::OutsideRoom{};
  if (to.layer != from.layer) return refusal::DifferentLayer{};
  switch (from.layer) {
    case Layer::floor: return std::nullopt;
    case Layer::wall:
      if (!to.isAgainstWall()) return refusal::NotAgainstWall{};
      return std::nullopt;
    case Layer::object:
      if (companionTiles.count(to.tile())) return refusal::KeptForCompanions{};
      if (coveredTiles.count(to.tile())) return refusal::CoveredByFurniture{};
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> RoomArrangement::occupant(const RoomPlacement& at, const VessamireState& state) const {
  for (const auto& entry : state.pieces) {
    const RoomPlacement& p = entry.placement;
    // Entries unknown to the catalogue are passed over, so a known piece further on in the list at
    // the same cell is still found.
    if (p.column == at.column && p.row == at.row && p.layer == at.layer && catalogue.piece(entry.pieceID)) {
      return entry.pieceID;
    }
  }
  return std::nullopt;
}

std::optional<WorkArea> RoomArrangement::workArea(const VessamireState& state) const {
  if (!catalogue.piece(WorkArea::pieceID)) return std::nullopt;
  const auto laptop = state.placement(WorkArea::pieceID);
  if (!laptop) return std::nullopt;
  WorkArea::Placements placements;
  for (const auto& entry : state.pieces) {
    // `try_emplace` keeps the first placement of an id listed twice.
    if (catalogue.piece(entry.pieceID)) placements.try_emplace(entry.pieceID, entry.placement);
  }
  std::set<RoomTile> kept = companionTiles;
  kept.insert(coveredTiles.begin(), coveredTiles.end());
  return WorkArea(*laptop, catalogue.grid, placements, kept);
}

std::set<RoomTile> RoomArrangement::reservedTiles(const VessamireState& state) const {
  std::set<RoomTile> tiles = companionTiles;
  tiles.insert(coveredTiles.begin(), coveredTiles.end());
  // Without a laptop only the two fixed sets remain.
  if (const auto area = workArea(state)) {
    for (const RoomTile& tile : area->tiles()) tiles.insert(tile);
  }
  return tiles;
}

std::optional<RoomArrangement::Refusal> RoomArrangement::workRefusal(const VessamireState& changed,
                                                                    const std::vector<std::string_view>& ids,
                                                                    const VessamireState& before) const {
  // The area comes from the state before the change, so a moved piece is judged against the tiles
  // kept while it still stood in its old place.
  const auto area = workArea(before);
  if (!area) return std::nullopt;
  const std::set<RoomTile> kept = area->tiles();
  for (const auto& entry : changed.pieces) {
    // Only the pieces just moved are judged, so one already standing in the area does not block
    // unrelated changes. The laptop is exempt, as the area is worked out from its own placement.
    if (std::find(ids.begin(), ids.end(), entry.pieceID) == ids.end() || entry.pieceID == WorkArea::pieceID) continue;
    if (entry.placement.layer != Layer::object || !catalogue.piece(entry.pieceID)) continue;
    // Each tile the piece covers at its new placement counts, where `refusal` looks only at the
    // tile it is put on. One overlap is enough to refuse.
    for (const RoomTile& tile : roomCover::coveredTiles(entry.pieceID, entry.placement)) {
      if (kept.count(tile)) return refusal::KeptForCompanions{};
    }
  }
  return std::nullopt;
}

RoomArrangement::Result RoomArrangement::move(std::string_view pieceID, const RoomPlacement& to,
                                              const VessamireState& state) const {
  auto piece = movable(pieceID, state);
  if (!piece) return piece.error();
  const RoomPlacement& current = piece->placement;
  if (auto refused = refusal(current, to)) return *refused;
  // Tested before `occupant`, which would otherwise find the piece itself on its own cell and
  // report it as occupied.
  if (to.tile() == current.tile() && to.layer == current.layer) return Refusal{refusal::SamePlace{}};
  if (auto other = occupant(to, state)) return Refusal{refusal::Occupied{*other}};
  VessamireState changed = state;
  set(changed, pieceID, relocated(current, to.tile()));
  if (auto refused = workRefusal(changed, {pieceID}, state)) return *refused;
  return changed;
}

RoomArrangement::Result RoomArrangement::swap(std::string_view first, std::string_view second,
                                              const VessamireState& state) const {
  // Equal ids end here before any lookup, so even an unknown or pinned id swapped with itself
  // gives `SamePlace`.
  if (first == second) return Refusal{refusal::SamePlace{}};
  auto a = movable(first, state);
  if (!a) return a.error();
  auto b = movable(second, state);
  if (!b) return b.error();
  if (a->placement.layer != b->placement.layer) return Refusal{refusal::DifferentLayer{}};
  // Both directions are checked because each piece must be allowed where the other stands. An
  // object may be at home on a covered tile, where `landing` leaves it, yet no other object may be
  // put there, so that swap is refused.
  if (auto refused = refusal(a->placement, b->placement)) return *refused;
  if (auto refused = refusal(b->placement, a->placement)) return *refused;
  VessamireState changed = state;
  set(changed, first, relocated(a->placement, b->placement.tile()));
  set(changed, second, relocated(b->placement, a->placement.tile()));
  if (auto refused = workRefusal(changed, {first, second}, state)) return *refused;
  return changed;
}

Expected<Facing, RoomArrangement::Refusal> RoomArrangement::nextFacing(std::string_view pieceID,
                                                                       const VessamireState& state,
                                                                       const std::set<Facing>& extraViews) const {
  auto entry = movable(pieceID, state);
  if (!entry) return entry.error();
  if (entry->placement.layer == Layer::wall) return Refusal{refusal::HangsOnWall{}};
  const SpriteOrientation& orientation = catalogue.piece(pieceID)->orientation;
  // An orientation without a facing value has no front, and extra views do not change that.
  const auto drawn = orientation.facingValue();
  if (!drawn) return Refusal{refusal::NoFront{}};
  std::set<Facing> drawable = orientation.shows();
  for (Facing view : extraViews) {
    drawable.insert(view);
    drawable.insert(facing::mirrored(view));
  }
  // A placement with no stored facing counts as facing the way the art is drawn.
  const Facing current = entry->placement.facing.value_or(*drawn);
  const size_t at = static_cast<size_t>(std::find(clockwise.begin(), clockwise.end(), current) - clockwise.begin());
  // Starts one step past the current facing and stops short of coming full circle. From
  // `frontLeft` (index 0) with `frontLeft` and `backRight` drawable, step 1 gives `frontRight`,
  // which is skipped, and step 2 gives `backRight`. When the current facing is the only drawable
  // one, three steps find nothing and the result is `NoFront`.
  for (size_t ahead = 1; ahead < clockwise.size(); ++ahead) {
    const Facing candidate = clockwise[(at + ahead) % clockwise.size()];
    if (drawable.count(candidate)) return candidate;
  }
  return Refusal{refusal::NoFront{}};
}

RoomArrangement::Result RoomArrangement::turn(std::string_view pieceID, const VessamireState& state,
                                              const std::set<Facing>& extraViews) const {
  auto next = nextFacing(pieceID, state, extraViews);
  if (!next) return next.error();
  VessamireState changed = state;
  // Dereferenced without a test because `nextFacing` has already found the piece in the room. Only
  // the facing changes, so there is no new cell to check.
  RoomPlacement placement = *state.placement(pieceID);
  placement.facing = *next;
  set(changed, pieceID, placement);
  return changed;
}

Expected<RoomArrangement::Drop, RoomArrangement::Refusal> RoomArrangement::plan(std::string_view pieceID, Tile tile,
                                                                                const VessamireState& state) const {
  auto piece = movable(pieceID, state);
  if (!piece) return piece.error();
  const RoomPlacement& current = piece->placement;
  // The facing is left empty because `move` reads only the column, row and layer of its target.
  const RoomPlacement target{tile.column, tile.row, current.layer, std::nullopt};
  if (auto refused = refusal(current, target)) return *refused;
  if (tile == current.tile()) return Refusal{refusal::SamePlace{}};
  // The swap or move is carried out in full on a copy and the result discarded, so a plan is
  // refused for the same reasons as the drop itself. Dropping on a pinned piece, for instance, is
  // refused inside `swap`.
  if (auto other = occupant(target, state)) {
    auto swapped = swap(pieceID, *other, state);
    if (!swapped) return swapped.error();
    return Drop{SwapWith{*other}};
  }
  auto moved = move(pieceID, target, state);
  if (!moved) return moved.error();
  return Drop{MoveTo{target}};
}

RoomArrangement::Result RoomArrangement::drop(std::string_view pieceID, Tile tile, const VessamireState& state) const {
  auto planned = plan(pieceID, tile, state);
  if (!planned) return planned.error();
  // This is the same state `plan` tried, so the operation passes the same checks again and this
  // time its changed copy is returned.
  if (const auto* swapping = std::get_if<SwapWith>(&*planned)) return swap(pieceID, swapping->pieceID, state);
  return move(pieceID, std::get<MoveTo>(*planned).placement, state);
}

}  // namespace vessamire
