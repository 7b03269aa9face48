/*
 * Builds the standard set of room pieces, finds pieces by id and checks a catalogue for mistakes
 * in its data. The standard catalogue is made once and shared, while others can be read from JSON.
 * Decoding does not run the checks, so a caller that wants them calls problems, which gathers
 * every message instead of stopping at the first and ends with those of facingProblems.
 */
#include "Unlocks/PieceCatalogue.h"

#include <unordered_map>
#include <unordered_set>

#include "Foundation/JsonCoding.h"

namespace vessamire {

namespace {

using Layer = RoomPlacement::Layer;

// Two directions are involved: drawn is how the art was made, and facing is what the placement
// asks for. The laptop is drawn frontRight but asks for frontLeft. Leaving out facing means the
// placement makes no request, and no drawn direction gives the orientation none.
Piece standardPiece(std::string_view id, std::string_view name, PieceCategory category,
                    std::optional<Facing> drawn, int64_t column, int64_t row, Layer layer,
                    std::optional<Facing> facing = std::nullopt) {
  return Piece{std::string(id), std::string(name), category,
               drawn ? SpriteOrientation::facing(*drawn) : SpriteOrientation::none(),
               RoomPlacement{column, row, layer, facing}};
}

// Pieces may share a tile as long as their layers differ: the mat and the laptop are both at
// column 2, row 2, one on the floor layer and one on the object layer. Wall pieces stand in column
// 0, which satisfies the wall check in problems.
PieceCatalogue makeStandard() {
  using C = PieceCategory;
  constexpr auto none = std::nullopt;
  constexpr Facing fl = Facing::frontLeft;
  constexpr Facing fr = Facing::frontRight;
  return PieceCatalogue{
      "default",
      RoomGrid{5, 5},
      {
          standardPiece("mat", "Mat", C::decor, none, 2, 2, Layer::floor),
          standardPiece("laptop", "Laptop", C::furniture, fr, 2, 2, Layer::object, fl),
          standardPiece(Piece::treasureChestID, "Treasure Chest", C::furniture, fr, 4, 3, Layer::object),
          standardPiece("lantern", "Lantern", C::decor, none, 3, 2, Layer::object),
          standardPiece("plant", "Potted Plant", C::decor, none, 0, 0, Layer::object),
          standardPiece("bed", "Bed", C::furniture, fr, 1, 3, Layer::object),
          standardPiece("wall-art", "Moon Poster", C::decor, fr, 0, 1, Layer::wall),
          standardPiece("book-stack", "Book Stack", C::decor, none, 2, 1, Layer::object),
          standardPiece("floor-cushion", "Floor Cushion", C::furniture, none, 3, 3, Layer::object),
          standardPiece("record-player", "Record Player", C::decor, fl, 4, 1, Layer::object),
          standardPiece("armchair", "Armchair", C::furniture, fl, 4, 0, Layer::object, fl),
          standardPiece("candles", "Candles", C::decor, none, 2, 4, Layer::object),
          standardPiece("string-lights", "String Lights", C::decor, fr, 0, 3, Layer::wall),
          standardPiece("small-bookcase", "Small Bookcase", C::furniture, fl, 1, 0, Layer::object),
          standardPiece("bookshelf", "Bookshelf", C::furniture, fl, 2, 0, Layer::object),
          standardPiece("floor-lamp", "Floor Lamp", C::furniture, none, 3, 0, Layer::object),
          standardPiece("poster", "Mountain Poster", C::decor, fr, 0, 2, Layer::wall),
          standardPiece("potted-palm", "Potted Palm", C::decor, none, 3, 4, Layer::object),
          standardPiece("beanbag", "Beanbag", C::furniture, none, 3, 1, Layer::object),
          standardPiece("wood-stove", "Wood Stove", C::furniture, fl, 0, 4, Layer::object, fr),
          standardPiece("paper-lantern", "Paper Lantern", C::decor, none, 4, 2, Layer::object),
          standardPiece("mystical-pet", "Mystical Pet", C::pet, fr, 1, 4, Layer::object),
      }};
}

}  // namespace

const PieceCatalogue& PieceCatalogue::standard() {
  // Built on the first call, with initialisation that C++ makes thread-safe, and kept until the
  // program ends, so callers may hold the reference.
  static const PieceCatalogue catalogue = makeStandard();
  return catalogue;
}

// Searches in order, so the first of two pieces with the same id wins. The pointer refers into
// pieces and is invalidated when that vector is reallocated or the catalogue is destroyed; null
// means no such id.
const Piece* PieceCatalogue::piece(std::string_view id) const {
  for (const auto& candidate : pieces) {
    if (candidate.id == id) return &candidate;
  }
  return nullptr;
}

std::vector<std::string> PieceCatalogue::problems() const {
  std::vector<std::string> messages;
  // Holds views of the ids inside pieces rather than copies, which works because this const method
  // leaves the pieces untouched while the set is in use.
  std::unordered_set<std::string_view> seen;
  std::unordered_map<RoomPlacement, std::string_view> cells;
  for (const auto& piece : pieces) {
    if (!seen.insert(piece.id).second) messages.push_back("Duplicate piece id " + piece.id);
    if (!grid.contains(piece.placement)) messages.push_back(piece.id + " is placed outside the grid");
    // try_emplace leaves an existing entry alone, so after a clash slot still names the earlier
    // piece for the message.
    auto [slot, inserted] = cells.try_emplace(piece.placement.cell(), piece.id);
    if (!inserted) {
      messages.push_back(piece.id + " and " + std::string(slot->second) + " share a tile and layer");
      // The later piece takes over the cell, so each clash is reported against its nearest
      // predecessor: with a, b and c on one cell, the messages pair b with a, then c with b.
      slot->second = piece.id;
    }
    // The walls run along column 0 and row 0, so either one being 0 is enough: a wall piece at
    // column 2, row 0 passes, and one at column 1, row 2 is reported.
    if (piece.placement.layer == Layer::wall && piece.placement.column != 0 && piece.placement.row != 0) {
      messages.push_back(piece.id + " hangs on a wall but is not against one");
    }
  }
  for (auto& message : facingProblems()) messages.push_back(std::move(message));
  return messages;
}

// Compares the direction a placement asks for with the directions the art can show. extraViews may
// be empty; when set, it supplies further drawn views for a piece.
std::vector<std::string> PieceCatalogue::facingProblems(const ExtraViews& extraViews) const {
  std::vector<std::string> messages;
  for (const auto& piece : pieces) {
    const std::optional<Facing> asked = piece.placement.askedFacing();
    // A piece that asks for no direction can't be wrong, whatever its art shows.
    if (!asked) continue;
    std::set<Facing> drawable = piece.orientation.shows();
    // Extra views count only for art that has a direction of its own. The second test is needed
    // because calling an empty std::function throws.
    if (!piece.orientation.isNone() && extraViews) {
      for (Facing view : extraViews(piece)) {
        drawable.insert(view);
        // A view also yields its mirror image, so one extra drawing covers two directions.
        drawable.insert(facing::mirrored(view));
      }
    }
    if (drawable.count(*asked)) continue;
    messages.push_back(piece.id + " is asked to face " + std::string(rawValue(*asked)) + ", which art drawn " +
                       piece.orientation.name() + " cannot show");
  }
  return messages;
}

Json JsonCoding<PieceCatalogue>::encode(const PieceCatalogue& value) {
  Json object = Json::object();
  json::put(object, "themeID", value.themeID);
  json::put(object, "grid", value.grid);
  json::put(object, "pieces", value.pieces);
  return object;
}

// All three members are required; repeated ids or clashing placements are read as they stand and
// show up only in problems.
PieceCatalogue JsonCoding<PieceCatalogue>::decode(const Json& value) {
  PieceCatalogue catalogue;
  catalogue.themeID = json::required<std::string>(value, "themeID");
  catalogue.grid = json::required<RoomGrid>(value, "grid");
  catalogue.pieces = json::required<std::vector<Piece>>(value, "pieces");
  return catalogue;
}

}  // namespace vessamire
