// What the pointer is over in the room: a companion (by its agent's id), a
// piece (by its id), the desk tray with its scrolls, or the room itself.
// Companions are drawn in front of the tray and the tray in front of the
// pieces, so that is the order in which they win. Equal when the same case
// with equal ids.
//
//   auto target = RoomPointerTarget::resolve(companionHit, trayHit, pieceHit);
//   if (std::holds_alternative<RoomPointerTarget::Scrolls>(target.value)) openScrolls();
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace vessamire {

struct RoomPointerTarget {
  struct Companion {
    std::string agentID;
    friend bool operator==(const Companion&, const Companion&) = default;
  };
  struct Piece {
    std::string pieceID;
    friend bool operator==(const Piece&, const Piece&) = default;
  };
  struct Scrolls {
    friend bool operator==(const Scrolls&, const Scrolls&) = default;
  };
  struct Room {
    friend bool operator==(const Room&, const Room&) = default;
  };

  std::variant<Companion, Piece, Scrolls, Room> value;

  static RoomPointerTarget companion(std::string agentID) { return {Companion{std::move(agentID)}}; }
  static RoomPointerTarget piece(std::string pieceID) { return {Piece{std::move(pieceID)}}; }
  static RoomPointerTarget scrolls() { return {Scrolls{}}; }
  static RoomPointerTarget room() { return {Room{}}; }

  // A companion id gives the companion; else being on the tray gives the
  // scrolls; else a piece id gives the piece; else the room.
  static RoomPointerTarget resolve(const std::optional<std::string>& companion, bool onTray,
                                   const std::optional<std::string>& piece);

  friend bool operator==(const RoomPointerTarget&, const RoomPointerTarget&) = default;
};

}  // namespace vessamire
