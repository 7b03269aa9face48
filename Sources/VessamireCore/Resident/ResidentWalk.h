// Walking the keeper by hand, and where it rests after using a piece. The
// arrow keys or W, A, S, D step it over the floor (one key walks straight
// up, down, left or right on screen, two neighbouring keys walk along the
// grid); Space or Return uses what it faces: sits on a seat, sleeps in the
// bed, works at the laptop, stands by a shelf, or turns to the desk tray
// when scrolls wait there. Twenty seconds after the last key the keeper
// goes back to its own life (`Control`). Pure functions; the app keeps the
// keeper's tile and the control between calls.
//
//   if (auto command = ResidentWalk::command(event.characters)) ...
//   if (auto heading = ResidentWalk::heading(held)) move = ground.move(tile, *heading);
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "Agents/AgentCompanion.h"
#include "Foundation/Time.h"
#include "Resident/CompanionFloor.h"
#include "Resident/CompanionSpot.h"
#include "Resident/ResidentGround.h"
#include "Resident/ResidentHeading.h"
#include "Scene/Facing.h"

namespace vessamire {

struct ResidentWalk {
  using Key = ResidentKey;
  using Command = ResidentCommand;
  using Heading = ResidentHeading;
  using Move = ResidentMove;
  using Ground = ResidentGround;
  using Footing = ResidentGround::Footing;
  using Tile = RoomTile;
  using Spot = CompanionSpot;
  using Pose = AgentCompanionPose;

  // What using a piece means.
  enum class Use { sit, sleep, work, stand };

  // What the keeper faces when the user presses use.
  struct Target {
    struct Piece {
      std::string pieceID;
      friend bool operator==(const Piece&, const Piece&) = default;
    };
    struct Tray {
      friend bool operator==(const Tray&, const Tray&) = default;
    };

    std::variant<Piece, Tray> value;

    static Target piece(std::string pieceID) { return {Piece{std::move(pieceID)}}; }
    static Target tray() { return {Tray{}}; }
    friend bool operator==(const Target&, const Target&) = default;
  };

  // Where and how the keeper stays after using a piece.
  struct Rest {
    Spot spot;
    Pose pose = Pose::idle;
    friend bool operator==(const Rest&, const Rest&) = default;
  };

  // Who drives the keeper: automatic without a key for `idleLimit` seconds,
  // driven by the user since the last key otherwise.
  struct Control {
    static constexpr double idleLimit = 20;

    std::optional<Time> lastInput;

    bool isDriving() const { return lastInput.has_value(); }
    // When control returns to the automatic keeper; none when not driving.
    std::optional<Time> deadline() const;
    void input(Time at) { lastInput = at; }
    void release() { lastInput.reset(); }
    // Hands the keeper back once `idleLimit` seconds have passed since the
    // last key: true when it did so now.
    bool handBack(Time now);

    friend bool operator==(const Control&, const Control&) = default;
  };

  static constexpr double speed = 120;  // distance per second

  // "w"/"W"/up arrow, "s"/"S"/down, "a"/"A"/left, "d"/"D"/right (the arrows
  // as the function-key characters U+F700 … U+F703); space, return (U+000D)
  // or enter (U+0003) use. The whole text must match; none otherwise.
  static std::optional<Command> command(std::string_view characters);
  // The step of the keys held together (repeats count once): up (−1, −1),
  // down (1, 1), left (−1, 1), right (1, −1) summed, each axis reduced to its
  // sign; none when they cancel out.
  static std::optional<Heading> heading(std::span<const Key> holding);
  // The way the keeper turns to walk a step: front-left when it goes left on
  // screen, front-right when right, none (keep the facing) straight up or down.
  static std::optional<Facing> facing(Heading heading);

  static Footing footing(std::string_view pieceID) { return Ground::footing(pieceID); }
  // Sits on the seating pieces, sleeps in the bed, works at the laptop,
  // stands by the pieces of `standBeside`; none for anything else.
  static std::optional<Use> use(std::string_view pieceID);
  static const std::set<std::string, std::less<>>& standBeside();

  // What the keeper uses from `from`: the tiles around it in order of look
  // (the heading, then for a diagonal its column and row steps, then the
  // rest of `Heading::all`); on each, the tray when scrolls wait and the tray
  // lies there, else a usable piece on it.
  static std::optional<Target> faced(Tile from, std::optional<Heading> heading, const CompanionFloor& floor,
                                     bool scrollsWaiting);
  // Where the keeper stays after using a placed piece from `from`: on its
  // seat spot (sit), at the bedside (sleep), at the desk (work), or turned
  // toward the piece on its own tile (stand, and a seat or bedside that is
  // not to be had). None for a piece it cannot use or that is not placed.
  static std::optional<Rest> rest(std::string_view pieceID, Tile from, const CompanionFloor& floor);

  // The spot "walk-<column>-<row>" at the tile's centre with the given facing.
  static Spot middle(Tile tile, std::optional<Facing> facing);
  static Tile tile(const Spot& spot) { return CompanionFloor::tile(spot); }
  // max(distance, 1) / `speed` (NaN counts as 1).
  static double stepTime(double distance);
};

}  // namespace vessamire
