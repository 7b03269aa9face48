// Summoning the island to another display by pushing the pointer up against
// that display's top edge where the island would sit there. Each display
// offers a spot (the collapsed island's frame on it); upward movement that
// adds up to 120 points within 0.8 s of a push's start at one spot summons
// the island to that spot. The summons lasts while the pointer stays on the
// spot or on the island. A click at a spot stops it counting pushes until
// the pointer has left it, so clicking along the top edge never summons.
//
// A plain value the app keeps and hands back on every pointer event; the
// fields other than `summoned` are its memory between events.
//
//   summon.update(pointer, upward, spots, onIsland, placedSpot, now);
//   if (summon.summoned) moveIslandTo(*summon.summoned);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.h"
#include "Foundation/Time.h"

namespace vessamire {

struct IslandSummon {
  static constexpr double pushThreshold = 120;  // points of upward movement
  static constexpr double pushWindow = 0.8;     // seconds from a push's start
  static constexpr double slack = 4;            // points around a spot that still count
  static constexpr double edgeTolerance = 1;    // points below the top edge that still count

  struct Spot {
    std::string id;
    Rect collapsed;  // the collapsed island's frame on that display

    // `collapsed` grown by `slack` on every side.
    Rect area() const;
    // In the area and no more than `edgeTolerance` below the top edge.
    bool isPushed(Point point) const;

    friend bool operator==(const Spot&, const Spot&) = default;
  };

  struct Push {
    std::string spot;
    double amount = 0;  // upward points gathered
    Time since = 0;     // when the push began
    friend bool operator==(const Push&, const Push&) = default;
  };

  std::optional<std::string> summoned;   // the spot the island was summoned to
  std::optional<Push> push;              // the push under way
  std::optional<std::string> clickedIn;  // the spot blocked by a click
  std::optional<std::string> lastSpot;   // the spot under the pointer at the last update

  // One pointer event. `upward` below 0 (or NaN) adds nothing; `placed` is
  // the spot where the island is now, which pushes never summon.
  void update(Point pointer, double upward, const std::vector<Spot>& spots, bool onIsland,
              const std::optional<std::string>& placed, Time now);
  // A click: drops the push and, when nothing is summoned, blocks the spot
  // under the pointer.
  void clicked();
  void reset() { *this = IslandSummon{}; }
  // Whether the app must keep following the pointer closely.
  [[nodiscard]] bool cares(Point point, const std::vector<Spot>& spots) const;

  friend bool operator==(const IslandSummon&, const IslandSummon&) = default;
};

}  // namespace vessamire
