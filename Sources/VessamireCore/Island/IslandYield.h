// Getting out of the way of other programs' windows. `IslandYield` decides,
// window by window, whether a window over the island's spot makes it yield
// (floating panels, pop-ups and other overlays do; ordinary windows, the
// Dock, the menu bar, status items, drags, the screen shield and full-display
// windows do not). `IslandYielding` turns the answer seen at each look into
// the changes `yielded` and `returned`: the island never yields while open,
// peeking or under the pointer, and comes back once the spot has stayed
// clear for 0.4 s. `IslandYieldCadence` says when to look again.
//
// Frames are desktop points, origin at the bottom-left, y upward; the window
// server's bounds (origin top-left of the primary display, y downward) are
// converted with `IslandYield::frame`.
//
//   const auto over = IslandYield::overlapping(windows, place);
//   if (auto change = yielding.update(over.has_value(), situation, now)) fade(*change);
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Foundation/Enum.h"
#include "Foundation/Geometry.h"
#include "Foundation/Time.h"

namespace vessamire {

namespace IslandYield {

inline constexpr double minimumAlpha = 0.05;
inline constexpr Size minimumOverlap{8, 4};
inline constexpr double rowSlack = 4;

// A window of another program.
struct Window {
  Rect frame;  // desktop coordinates
  int64_t layer = 0;
  int32_t ownerPID = 0;
  double alpha = 1;
  bool isOnScreen = true;
  friend bool operator==(const Window&, const Window&) = default;
};

// The window levels that matter.
struct Layers {
  int64_t normal = 0;
  int64_t dock = 20;
  int64_t mainMenu = 24;
  int64_t dragging = 500;
  int64_t shielding = 2'000'000'000;
  static const Layers standard;

  // Strictly between `normal` and `shielding`, and none of the Dock, the
  // menu bar or a drag.
  bool yields(int64_t layer) const;
  friend bool operator==(const Layers&, const Layers&) = default;
};
inline const Layers Layers::standard{};

// Where the island is.
struct Place {
  Rect island;              // the island's current frame
  Rect display;             // the frame of the display it is on
  double menuBarHeight = 0;
  int32_t ownPID = 0;       // the program that shows the island
  friend bool operator==(const Place&, const Place&) = default;
};

[[nodiscard]] bool yields(const Window& window, const Place& place, const Layers& layers = Layers::standard);
// The first window of the list that the island yields to; none when none.
[[nodiscard]] std::optional<Window> overlapping(const std::vector<Window>& windows, const Place& place,
                                        const Layers& layers = Layers::standard);
// Window-server bounds (y down from the primary display's top) as a desktop
// frame: same x and size, y = primaryDisplayHeight − (y + height).
[[nodiscard]] Rect frame(const Rect& windowBounds, double primaryDisplayHeight);

}  // namespace IslandYield

struct IslandYielding {
  static constexpr double fadeDuration = 0.15;  // seconds the app's fade takes
  static constexpr double returnDelay = 0.4;    // seconds the spot must stay clear

  struct Situation {
    bool isOpen = false;
    bool isPeeking = false;
    bool isPointerOnIsland = false;
    static const Situation idle;
    friend bool operator==(const Situation&, const Situation&) = default;
  };

  enum class Change { yielded, returned };

  bool isYielded = false;
  std::optional<Time> clearSince;  // when the spot was first seen clear while yielded

  // One look at the windows: whether the island's spot is overlapped now.
  [[nodiscard]] std::optional<Change> update(bool isOverlapped, const Situation& situation, Time now);
  // Back to not yielded; `returned` when it was yielded.
  [[nodiscard]] std::optional<Change> reset();
  // When the island comes back if the spot stays clear; none unless waiting.
  std::optional<Time> returnsAt() const;

  friend bool operator==(const IslandYielding&, const IslandYielding&) = default;
};
inline const IslandYielding::Situation IslandYielding::Situation::idle{};

template <>
struct EnumNames<IslandYielding::Change> {
  static constexpr std::array<std::string_view, 2> names = {"yielded", "returned"};
};

namespace IslandYieldCadence {
inline constexpr double quick = 0.25;     // seconds between looks while yielded or lately overlapped
inline constexpr double idle = 0.5;       // seconds between looks once nothing overlapped for a while
inline constexpr double idleAfter = 120;  // seconds without an overlap before looking less often

// Seconds until the next look, given the seconds since an overlap was last seen.
[[nodiscard]] double interval(bool isYielded, double sinceOverlap);
}  // namespace IslandYieldCadence

}  // namespace vessamire
