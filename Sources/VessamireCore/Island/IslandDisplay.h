// Which display the island sits on. `IslandDisplayMode` is the user's
// setting: pinned to one display, or away from the display the user works
// on. `IslandDisplayChoice` picks the display from the setting, the connected
// displays, focus, the island's current display, whether an agent needs the
// user and a summons, and finds the display holding a rectangle or a point.
// `IslandDisplaySettling` keeps the island from hopping: a new choice must
// last 0.5 s before the island moves, unless the move is immediate or an
// agent has just come to need the user.
//
// Displays are told apart by their `id`, unique among those connected; an id
// no connected display has counts as absent everywhere.
//
//   const auto mode = IslandDisplayMode::fromStoredValue(defaults.text(IslandDisplayMode::key));
//   const auto step = settling.update(IslandDisplayChoice::display(mode, displays, …), placed, now, false, needsYou);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Geometry.h"
#include "Foundation/Time.h"

namespace vessamire {

struct IslandDisplay {
  std::string id;
  Rect frame;              // the display's full frame, desktop coordinates
  bool isBuiltIn = false;  // the computer's own screen
  friend bool operator==(const IslandDisplay&, const IslandDisplay&) = default;
};

struct IslandDisplayMode {
  struct Fixed {
    std::string displayID;
    friend bool operator==(const Fixed&, const Fixed&) = default;
  };
  struct AwayFromFocus {
    friend bool operator==(const AwayFromFocus&, const AwayFromFocus&) = default;
  };

  // The user-defaults key the app keeps the setting under, and the text of
  // `awayFromFocus` there.
  static constexpr std::string_view key = "islandDisplay";
  static constexpr std::string_view awayValue = "away";

  std::variant<Fixed, AwayFromFocus> value = AwayFromFocus{};

  static IslandDisplayMode fixed(std::string displayID) { return {Fixed{std::move(displayID)}}; }
  static IslandDisplayMode awayFromFocus() { return {AwayFromFocus{}}; }

  // The text kept under `key`: the display id, or "away".
  std::string storedValue() const;
  // From the kept text: absent, empty or exactly "away" is `awayFromFocus`
  // (so a user who never chose keeps away from focus); any other text is
  // that display's id.
  static IslandDisplayMode fromStoredValue(const std::optional<std::string>& text);

  friend bool operator==(const IslandDisplayMode&, const IslandDisplayMode&) = default;
};

namespace IslandDisplayChoice {

// The display the island should sit on; none only when there are no displays.
[[nodiscard]] std::optional<std::string> display(const IslandDisplayMode& mode,
                                                 const std::vector<IslandDisplay>& displays,
                                                 const std::optional<std::string>& focused,
                                                 const std::optional<std::string>& current, bool needsYou,
                                                 const std::optional<std::string>& summoned);
// The display holding most of the rectangle (the earlier on a tie); none
// when no display overlaps it with a positive area.
[[nodiscard]] std::optional<std::string> display(const Rect& holding, const std::vector<IslandDisplay>& displays);
// The first display containing the point; else the first containing it
// within 1 point of its edges; else none.
[[nodiscard]] std::optional<std::string> display(Point at, const std::vector<IslandDisplay>& displays);

}  // namespace IslandDisplayChoice

struct IslandDisplaySettling {
  static constexpr double delay = 0.5;  // seconds a new choice must last

  struct Wait {
    Time until;  // ask again then
    friend bool operator==(const Wait&, const Wait&) = default;
  };
  struct Move {
    std::string displayID;
    friend bool operator==(const Move&, const Move&) = default;
  };
  struct Stay {
    friend bool operator==(const Stay&, const Stay&) = default;
  };
  using Step = std::variant<Wait, Move, Stay>;

  std::optional<std::string> wanted;  // the display the island should move to
  std::optional<Time> since;          // when it was first wanted
  bool neededYou = false;             // `needsYou` of the last update, to see it rise

  // `target` is the display wanted now, `placed` the one the island is on.
  [[nodiscard]] Step update(const std::optional<std::string>& target, const std::optional<std::string>& placed,
                            Time now, bool immediate, bool needsYou);
  // The island has moved: back to idle.
  void placed() {
    wanted.reset();
    since.reset();
  }

  friend bool operator==(const IslandDisplaySettling&, const IslandDisplaySettling&) = default;
};

}  // namespace vessamire
