// Two cues the room gives on every update. `RoomAttention` puts a mark over
// a companion whose agent waits for the user: shown (and owed) when the user
// is not looking, popped once the user sees the room, removed when the agent
// stops waiting, never shown twice while it keeps waiting. `RoomExhale`
// gives a short exhale when work ends after a stretch of at least eight
// seconds, with the room on show and no one waiting.
//
// Both are values the caller keeps and hands back on the next update; they
// hold nothing else and read no clock.
//
//   RoomAttention::Change cues = attention.update(waitingIDs, roomIsSeen);
//   if (exhale.update(working, waiting, onShow, now)) playExhale();
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Time.h"

namespace vessamire {

struct RoomAttention {
  using IDs = std::set<std::string, std::less<>>;

  // The cues of one update.
  struct Change {
    std::vector<std::string> pop;     // seen now
    std::vector<std::string> show;    // appear and stay
    std::vector<std::string> remove;  // go away; ascending text order
    friend bool operator==(const Change&, const Change&) = default;
  };

  IDs marked;  // waiting at the last update
  IDs owed;    // shown while the user looked away, not seen yet

  // `waiting`: the ids waiting now, in the caller's order (an id listed twice
  // counts once); `seen`: whether the user sees the room now.
  [[nodiscard]] Change update(const std::vector<std::string>& waiting, bool seen);

  // The height at which a mark of `height` rests over something whose top is
  // `over`: `over` + `gap`, but no higher than `ceiling` − `headroom` −
  // `height`; rounded down. (Heights grow upward.)
  static double rest(double over, double height, double gap, double headroom, double ceiling);

  friend bool operator==(const RoomAttention&, const RoomAttention&) = default;
};

struct RoomExhale {
  struct Timing {
    double minimumWork = 8;  // the shortest stretch of work that earns an exhale
    double settle = 1.5;     // for the drawing side; `update` does not read it
    static const Timing standard;
  };

  std::optional<Time> workingSince;  // start of the current stretch of work

  // Starts a stretch when agents work and none is running (false). When no
  // agent works, ends a running stretch: true only when the room is on show,
  // no agent waits and the stretch lasted at least `minimumWork` seconds.
  [[nodiscard]] bool update(int64_t working, int64_t waiting, bool onShow, Time at,
                            const Timing& timing = Timing::standard);

  friend bool operator==(const RoomExhale&, const RoomExhale&) = default;
};

inline constexpr RoomExhale::Timing RoomExhale::Timing::standard{};

}  // namespace vessamire
