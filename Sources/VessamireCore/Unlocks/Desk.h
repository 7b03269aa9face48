// The scrolls lying on the desk, waiting to be put away for petals. A plain
// value: at most `capacity` scrolls arrive by `leaveScroll`, and `putAway`
// empties the desk into petals.
//
// The desk read from the game-state file is held to 0 … `capacity` scrolls:
// a hand-edited count outside that range would pay petals no desk could
// hold, or negative ones. `Desk(scrolls)` only raises a negative count to 0;
// the petal sums saturate at the int64 limit, so no count overflows.
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/Json.h"

namespace vessamire {

struct Desk {
  static constexpr int64_t capacity = 6;
  static constexpr int64_t petalsPerScroll = 2;
  // Where the desk stands, in room tile coordinates.
  static constexpr double column = 1.5;
  static constexpr double row = 2.98;

  int64_t scrolls = 0;

  Desk() = default;
  // A negative count is stored as 0.
  explicit Desk(int64_t scrolls) : scrolls(scrolls < 0 ? 0 : scrolls) {}

  bool isEmpty() const { return scrolls == 0; }
  bool isFull() const { return scrolls > capacity - 1; }
  // Adds a scroll unless the desk is full; whether one was added.
  [[nodiscard]] bool leaveScroll();
  // The petals for the scrolls; the desk is empty afterwards.
  int64_t putAway();
  int64_t petalsWhenPutAway() const;
  std::string collectLabel() const { return collectLabel(petalsWhenPutAway()); }
  // "Collect 1 Petal", "Collect 0 Petals", "Collect 8 Petals".
  static std::string collectLabel(int64_t petals);

  friend bool operator==(const Desk&, const Desk&) = default;
};

// JSON: {"scrolls"} (an integer, required in the object). A count read
// below 0 becomes 0 and one above `capacity` becomes `capacity`.
template <>
struct JsonCoding<Desk> {
  static Json encode(const Desk& value);
  static Desk decode(const Json& value);
};

}  // namespace vessamire
