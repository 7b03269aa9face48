// The rules for rearranging the pieces placed in the keeper's room: move a
// piece to a tile, swap two, turn one, drop a dragged one on a tile, or put
// everything back home. Every operation takes the game state by value and
// returns a changed copy or a refusal; a refusal changes nothing, and
// `reason` gives the sentence to show for it.
//
//   const auto rules = RoomArrangement::standardSettings();
//   auto moved = rules.move("lantern", {4, 4, RoomPlacement::Layer::object}, state);
//   if (!moved) show(rules.reason(moved.error()));
//
// What the rules protect: the work area by the laptop, a fixed set of
// companion tiles, tiles covered by a piece's art, and pinned pieces. Pieces
// the catalogue does not know occupy nothing and cannot be arranged; for an
// id listed twice in the state, the first entry counts.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Expected.h"
#include "Scene/Facing.h"
#include "Scene/RoomGrid.h"
#include "Unlocks/ArrangementRefusal.h"
#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/VessamireState.h"
#include "Unlocks/WorkArea.h"

namespace vessamire {

struct RoomArrangement {
  using Tile = RoomTile;
  using WorkArea = vessamire::WorkArea;
  using PinReason = vessamire::PinReason;
  using Refusal = ArrangementRefusal;
  using Pins = std::map<std::string, PinReason, std::less<>>;
  using Result = Expected<VessamireState, Refusal>;

  // What dropping a dragged piece on a tile does.
  struct MoveTo {
    RoomPlacement placement;
    friend bool operator==(const MoveTo&, const MoveTo&) = default;
  };
  struct SwapWith {
    std::string pieceID;
    friend bool operator==(const SwapWith&, const SwapWith&) = default;
  };
  using Drop = std::variant<MoveTo, SwapWith>;

  PieceCatalogue catalogue;
  std::set<Tile> companionTiles;  // no standing piece may be put there
  std::set<Tile> coveredTiles;    // covered by a piece's art; likewise kept free
  Pins pinned;                    // may be neither moved nor turned

  // The tiles the bed's art covers, (0, 3) and (0, 2).
  static const std::set<Tile>& standardCoveredTiles();
  // The bed and the mystical pet, whose art only fits their home spots.
  static const Pins& standardPinned();
  // The work-area tiles of the standard room with every standard piece at
  // home, under `standardSettings()`; (2, 3) and (1, 2).
  static const std::set<Tile>& standardCompanionTiles();
  // The standard settings over a catalogue: no companion tiles, the standard
  // covered tiles and pins.
  static RoomArrangement standardSettings(const PieceCatalogue& catalogue = PieceCatalogue::standard());
  // The turning cycle.
  static constexpr std::array<Facing, 4> clockwise = {Facing::frontLeft, Facing::frontRight, Facing::backRight,
                                                      Facing::backLeft};

  // Some placed piece the catalogue knows is marked arranged.
  bool isArranged(const VessamireState& state) const;
  // Every placed piece the catalogue knows back at its home placement, not
  // arranged; other entries untouched.
  VessamireState reset(VessamireState state) const;
  // The sentence shown for a refusal, naming the piece by its catalogue name.
  std::string reason(const Refusal& refusal) const;

  // Moves a piece to `to`'s column and row; `to`'s layer must be the piece's
  // own and its facing is ignored (the piece keeps its facing; wall pieces
  // have none).
  Result move(std::string_view pieceID, const RoomPlacement& to, const VessamireState& state) const;
  // Puts two pieces of one layer in each other's places.
  Result swap(std::string_view first, std::string_view second, const VessamireState& state) const;
  // Turns a piece once along `clockwise` to the next facing its art (or an
  // extra view, with its mirror) can show. No work-area check.
  Result turn(std::string_view pieceID, const VessamireState& state, const std::set<Facing>& extraViews = {}) const;
  Expected<Facing, Refusal> nextFacing(std::string_view pieceID, const VessamireState& state,
                                       const std::set<Facing>& extraViews = {}) const;
  // What dropping the piece on `tile` (on its own layer) would do.
  Expected<Drop, Refusal> plan(std::string_view pieceID, Tile tile, const VessamireState& state) const;
  Result drop(std::string_view pieceID, Tile tile, const VessamireState& state) const;

  // Whether a piece placed like `from` may go to `to`; only `from`'s layer
  // is read.
  std::optional<Refusal> refusal(const RoomPlacement& from, const RoomPlacement& to) const;
  // The first placed piece the catalogue knows on `at`'s column, row and
  // layer (facing ignored).
  std::optional<std::string> occupant(const RoomPlacement& at, const VessamireState& state) const;
  // The laptop's work area; none when the catalogue or the room lacks it.
  std::optional<WorkArea> workArea(const VessamireState& state) const;
  // Companion tiles, covered tiles and the work area's tiles.
  std::set<Tile> reservedTiles(const VessamireState& state) const;

  // Placing pieces without the player's hand (RoomLanding.cpp). Both keep
  // `state.pieces`' length and order, and leave entries whose id the
  // catalogue does not know, and later entries of an id listed twice, as
  // they are (such entries occupy nothing).
  //
  //   state.pieces.push_back(rules.landing(*catalogue.piece("beanbag"), state));
  //   rules.settle(state);
  //
  // Where `piece`, entering the room, comes to stand: its home placement
  // when no other known piece holds home's cell and, for a standing piece
  // that is neither the laptop nor pinned, home is off the work area;
  // otherwise the nearest free tile of its layer (fewest tile steps from
  // home, then nearer the back wall, then the smaller row) that is off the
  // companion, covered and work-area tiles for a standing piece, against a
  // wall for a hanging one. It keeps home's facing (a hanging piece gets
  // none). With no such tile at all it stays home even though home is taken,
  // so two pieces may then share a cell. `isArranged` is set exactly when the
  // placement differs from home. Entries with the piece's own id are ignored;
  // `state` is not changed: the caller adds the result.
  VessamireState::PlacedPiece landing(const Piece& piece, const VessamireState& state) const;
  // Brings a loaded state into line with the catalogue and these rules, in
  // place: pinned pieces go home; arranged pieces (the laptop first) keep a
  // placement that these rules would allow and no earlier piece holds; other
  // pieces go back home, or next to it when home is taken; arranged pieces
  // that could not stay are landed last, away from the work area (unless it
  // is the laptop). Only `state.pieces` changes.
  void settle(VessamireState& state) const;

 private:
  Expected<VessamireState::PlacedPiece, Refusal> movable(std::string_view pieceID, const VessamireState& state) const;
  std::optional<Refusal> workRefusal(const VessamireState& changed, const std::vector<std::string_view>& ids,
                                     const VessamireState& before) const;
  std::string name(std::string_view pieceID) const;
};

}  // namespace vessamire
