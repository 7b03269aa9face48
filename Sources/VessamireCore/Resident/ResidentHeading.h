// The small vocabulary of the keeper's walks: the four walking keys, the
// commands a key event gives, a one-tile step on the floor (`Heading`) and
// the outcome of one step (`Move`: walk onto a tile, or use the seat piece
// on it). Plain values, equal field by field.
//
//   const RoomTile next = ResidentHeading{1, 1}.from(tile);
//   if (auto move = ground.move(tile, heading)) keeperTile = move->tile();
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Enum.h"
#include "Scene/RoomGrid.h"

namespace vessamire {

enum class ResidentKey { up, down, left, right };

template <>
struct EnumNames<ResidentKey> {
  static constexpr std::array<std::string_view, 4> names = {"up", "down", "left", "right"};
};

// What a key event asks of the keeper: a step with one of the walking
// keys, or using what it faces.
struct ResidentCommand {
  struct Move {
    ResidentKey key = ResidentKey::up;
    friend bool operator==(const Move&, const Move&) = default;
  };
  struct Use {
    friend bool operator==(const Use&, const Use&) = default;
  };

  std::variant<Move, Use> value;

  static ResidentCommand move(ResidentKey key) { return {Move{key}}; }
  static ResidentCommand use() { return {Use{}}; }
  friend bool operator==(const ResidentCommand&, const ResidentCommand&) = default;
};

// One step on the floor: column and row each −1, 0 or 1.
struct ResidentHeading {
  int column = 0;
  int row = 0;

  // A step along one axis of the grid (not a diagonal of it).
  bool isAlongGrid() const { return column == 0 || row == 0; }
  // The tile one step on (saturating).
  RoomTile from(RoomTile tile) const;

  // The eight steps in the order every search visits neighbours:
  // (0, −1), (−1, 0), (1, 0), (0, 1), (−1, −1), (1, −1), (−1, 1), (1, 1).
  static const std::array<ResidentHeading, 8>& all();

  friend bool operator==(const ResidentHeading&, const ResidentHeading&) = default;
};

// The outcome of one step: walk onto a tile, or use the seat piece on one.
struct ResidentMove {
  struct Walk {
    RoomTile to;
    friend bool operator==(const Walk&, const Walk&) = default;
  };
  struct Use {
    std::string pieceID;
    RoomTile at;
    friend bool operator==(const Use&, const Use&) = default;
  };

  std::variant<Walk, Use> value;

  static ResidentMove walk(RoomTile to) { return {Walk{to}}; }
  static ResidentMove use(std::string pieceID, RoomTile at) { return {Use{std::move(pieceID), at}}; }
  // The tile the keeper ends on either way.
  RoomTile tile() const;

  friend bool operator==(const ResidentMove&, const ResidentMove&) = default;
};

}  // namespace vessamire

template <>
struct std::hash<vessamire::ResidentHeading> {
  size_t operator()(const vessamire::ResidentHeading& heading) const noexcept {
    return static_cast<size_t>((heading.column + 1) * 3 + (heading.row + 1));
  }
};
