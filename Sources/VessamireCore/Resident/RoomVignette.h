// The short scenes the room plays now and then when it is quiet: two idle
// companions wave at each other, the keeper warms its hands at a source of
// warmth (after dark), the keeper watches a wisp, or an idle companion nods
// off (with a book piece unlocked). Which are possible in a moment, and which
// one a turn plays; the app keeps the turn counter and the timing.
//
//   if (auto vignette = RoomVignette::pick(context, turn++)) play(*vignette);
//
// Equal when the same case with equal ids.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Resident/ResidentCharacter.h"
#include "Resident/ResidentMood.h"
#include "Scene/RoomLighting.h"

namespace vessamire {

struct RoomVignette {
  struct Wave {
    std::string first;
    std::string second;
    friend bool operator==(const Wave&, const Wave&) = default;
  };
  struct WarmHands {
    std::string pieceID;
    friend bool operator==(const WarmHands&, const WarmHands&) = default;
  };
  struct NodOff {
    std::string companionID;
    friend bool operator==(const NodOff&, const NodOff&) = default;
  };
  struct WatchWisp {
    friend bool operator==(const WatchWisp&, const WatchWisp&) = default;
  };

  // The moment a vignette would play in.
  struct Context {
    std::optional<ResidentCharacter> resident;  // none: no keeper in the room
    ResidentMood residentMood = ResidentMood::atRest;
    std::vector<std::string> idle;  // idle companions, in the caller's order
    int64_t waiting = 0;            // agents waiting for the user
    int64_t wispsOut = 0;
    std::set<std::string, std::less<>> unlocked;  // piece ids
    RoomLighting::Phase phase = RoomLighting::Phase::day;
    bool isBusy = false;
    bool isArranging = false;
    friend bool operator==(const Context&, const Context&) = default;
  };

  // The pieces one can warm one's hands at, the first unlocked one wins.
  static constexpr std::array<std::string_view, 4> warmth = {"wood-stove", "lantern", "candles", "paper-lantern"};
  static constexpr std::array<std::string_view, 3> books = {"bookshelf", "small-bookcase", "book-stack"};
  // Scheduling for the app: seconds between vignettes and the spread around
  // it. Nothing here reads them.
  static constexpr double interval = 110;
  static constexpr double intervalRange = 110;

  std::variant<Wave, WarmHands, NodOff, WatchWisp> value;

  static RoomVignette wave(std::string first, std::string second) { return {Wave{std::move(first), std::move(second)}}; }
  static RoomVignette warmHands(std::string pieceID) { return {WarmHands{std::move(pieceID)}}; }
  static RoomVignette nodOff(std::string companionID) { return {NodOff{std::move(companionID)}}; }
  static RoomVignette watchWisp() { return {WatchWisp{}}; }

  // No one waits, and the room is neither busy nor being arranged.
  static bool mayPlay(const Context& context);
  // The possible vignettes, in this order and each case at most once: wave
  // (the first two idle companions); with a keeper that is not asleep,
  // warmHands (after day, at the first unlocked warmth piece) and watchWisp
  // (with a wisp out); nodOff (the first idle companion, with a book piece
  // unlocked). Empty whenever `mayPlay` is false.
  static std::vector<RoomVignette> candidates(const Context& context);
  // The candidate at `turn` modulo their number (negative turns count back
  // from the end); none without candidates.
  static std::optional<RoomVignette> pick(const Context& context, int64_t turn);

  friend bool operator==(const RoomVignette&, const RoomVignette&) = default;
};

}  // namespace vessamire
