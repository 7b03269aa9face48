// Landing pieces that enter the room and settling a loaded state. Both rest
// on one search for the nearest free tile, `landed`, which is handed the
// cells already taken and the tiles kept clear for the work area.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Unlocks/RoomArrangement.h"

namespace vessamire {

namespace {

using Layer = RoomPlacement::Layer;
using Placed = VessamireState::PlacedPiece;
// Cells (column, row, layer, no facing) that a known piece already holds.
using TakenCells = std::unordered_set<RoomPlacement>;

const std::set<RoomTile> noTiles;

// Keys are exact even for homes read far outside the grid: steps and depths
// of 64-bit coordinates always fit in 128 bits.
using Wide = __int128;

Wide steps(int64_t a, int64_t b) { return a >= b ? Wide{a} - b : Wide{b} - a; }

// Where `piece` lands when `taken` cells are held and `keptTiles` are to be
// left clear. Home wins whenever it is free; home is tested only against
// `taken` and the kept tiles, so a home on a companion or covered tile, or
// outside the grid, is kept. Otherwise every tile of the grid on home's
// layer is a candidate unless taken, kept, companion or covered (standing
// pieces) or away from both walls (hanging pieces); the candidate with the
// smallest [steps from home, column + row, row] wins. No candidate: home.
// Costs time proportional to the grid's tiles (its wall tiles for a hanging
// piece).
RoomPlacement landed(const RoomArrangement& rules, const Piece& piece, const TakenCells& taken,
                     const std::set<RoomTile>& keptTiles) {
  // A pinned piece's art only fits its home, so the work area never moves it.
  const std::set<RoomTile>& kept = rules.pinned.count(piece.id) ? noTiles : keptTiles;
  const RoomPlacement& home = piece.placement;
  const bool standing = home.layer == Layer::object;
  if (!taken.count(home.cell()) && !(standing && kept.count(home.tile()))) return home;

  std::optional<std::array<Wide, 3>> best;
  RoomTile chosen;
  auto consider = [&](int64_t column, int64_t row) {
    const RoomTile tile{column, row};
    if (taken.count(RoomPlacement{column, row, home.layer, std::nullopt})) return;
    if (standing && (kept.count(tile) || rules.companionTiles.count(tile) || rules.coveredTiles.count(tile))) return;
    const std::array<Wide, 3> key = {steps(column, home.column) + steps(row, home.row), Wide{column} + row, row};
    if (!best || key < *best) {
      best = key;
      chosen = tile;
    }
  };
  const RoomGrid& grid = rules.catalogue.grid;
  if (home.layer == Layer::wall) {
    // Only tiles against a wall can hold a hanging piece: row 0 and column 0.
    for (int64_t column = 0; column < grid.columns && grid.rows > 0; ++column) consider(column, 0);
    for (int64_t row = 1; row < grid.rows && grid.columns > 0; ++row) consider(0, row);
  } else {
    for (int64_t row = 0; row < grid.rows; ++row) {
      for (int64_t column = 0; column < grid.columns; ++column) consider(column, row);
    }
  }
  if (!best) return home;
  return {chosen.column, chosen.row, home.layer, home.layer == Layer::wall ? std::nullopt : home.facing};
}

Placed placedAt(const Piece& piece, const RoomPlacement& placement) {
  return {piece.id, placement, placement != piece.placement};
}

// The work-area tiles a piece other than the laptop must leave clear.
std::set<RoomTile> keptFor(const RoomArrangement& rules, const Piece& piece, const VessamireState& state) {
  if (piece.id == WorkArea::pieceID) return {};
  const auto area = rules.workArea(state);
  return area ? area->tiles() : std::set<RoomTile>{};
}

// Whether an arranged piece may stay on `at`: somewhere these rules allow a
// piece of its home's layer, and on no cell an earlier piece took.
bool staysArranged(const RoomArrangement& rules, const RoomPlacement& home, const RoomPlacement& at,
                   const TakenCells& taken) {
  if (!rules.catalogue.grid.contains(at) || at.layer != home.layer || taken.count(at.cell())) return false;
  switch (at.layer) {
    case Layer::floor: return true;
    case Layer::object: return !rules.companionTiles.count(at.tile()) && !rules.coveredTiles.count(at.tile());
    case Layer::wall: return at.isAgainstWall();
  }
  return false;
}

}  // namespace

VessamireState::PlacedPiece RoomArrangement::landing(const Piece& piece, const VessamireState& state) const {
  TakenCells taken;
  for (const Placed& entry : state.pieces) {
    if (entry.pieceID != piece.id && catalogue.piece(entry.pieceID)) taken.insert(entry.placement.cell());
  }
  return placedAt(piece, landed(*this, piece, taken, keptFor(*this, piece, state)));
}

void RoomArrangement::settle(VessamireState& state) const {
  struct Entry {
    size_t index;
    const Piece* piece;
  };
  // The first entry of each catalogue id; the rest are left as they are.
  std::vector<Entry> entries;
  std::set<std::string_view> seen;
  for (size_t index = 0; index < state.pieces.size(); ++index) {
    const Piece* piece = catalogue.piece(state.pieces[index].pieceID);
    if (piece && seen.insert(piece->id).second) entries.push_back({index, piece});
  }

  std::map<size_t, Placed> results;
  TakenCells taken;
  auto place = [&](const Entry& entry, Placed placed) {
    taken.insert(placed.placement.cell());
    results.insert_or_assign(entry.index, std::move(placed));
  };

  std::vector<Entry> arranged;
  std::vector<Entry> unarranged;
  for (const Entry& entry : entries) {
    if (pinned.count(entry.piece->id)) {
      place(entry, {entry.piece->id, entry.piece->placement, false});
    } else if (state.pieces[entry.index].isArranged) {
      arranged.push_back(entry);
    } else {
      unarranged.push_back(entry);
    }
  }
  // The laptop holds its cell before any other arranged piece can claim it.
  // (Entries hold each id once, so moving the one laptop entry to the front
  // keeps the rest in entry order.)
  const auto laptop = std::find_if(arranged.begin(), arranged.end(),
                                   [](const Entry& entry) { return entry.piece->id == WorkArea::pieceID; });
  if (laptop != arranged.end()) std::rotate(arranged.begin(), laptop, laptop + 1);

  std::vector<Entry> misplaced;
  for (const Entry& entry : arranged) {
    const RoomPlacement& home = entry.piece->placement;
    const RoomPlacement& at = state.pieces[entry.index].placement;
    if (!staysArranged(*this, home, at, taken)) {
      misplaced.push_back(entry);
      continue;
    }
    const bool atHome = at.column == home.column && at.row == home.row && at.facing == home.facing;
    place(entry, {entry.piece->id, at, !atHome});
  }
  for (const Entry& entry : unarranged) place(entry, placedAt(*entry.piece, landed(*this, *entry.piece, taken, noTiles)));
  // The state as the pieces placed so far make it, whose work area the
  // misplaced pieces keep clear of.
  VessamireState probe;
  if (!misplaced.empty()) {
    probe = state;
    probe.pieces.clear();
  }
  for (const Entry& entry : misplaced) {
    probe.pieces.clear();
    for (const auto& [index, placed] : results) probe.pieces.push_back(placed);
    const auto kept = keptFor(*this, *entry.piece, probe);
    place(entry, placedAt(*entry.piece, landed(*this, *entry.piece, taken, kept)));
  }

  for (auto& [index, placed] : results) state.pieces[index] = std::move(placed);
}

}  // namespace vessamire
