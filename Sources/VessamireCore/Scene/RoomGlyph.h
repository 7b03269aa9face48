// Which activity glyph floats over a working companion, and for how long.
// A glyph names what the agent just did (a terminal prompt for a shell
// command, a magnifier for research, a pencil for an edit, an arrow for a
// push, a branch for a pull request); it shows for `linger` seconds after
// the activity, `milestoneLinger` for a push or a pull request.
//
//   if (auto shown = roomGlyph::shown(agent, now)) draw(RoomGlyphArt::plaque(shown->glyph));
//
// Plain values and pure functions; odd times (NaN, infinities) give a
// defined answer, never undefined behaviour.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Foundation/Enum.h"
#include "Foundation/Time.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

struct CompanionAgent;

// Raw values are the case names; `enumFromRaw<RoomGlyph>` gives none for any
// other text. `allCases<RoomGlyph>()` lists them in this order.
enum class RoomGlyph { terminal, magnifier, pencil, arrow, branch };
template <>
struct EnumNames<RoomGlyph> {
  static constexpr std::array<std::string_view, 5> names = {"terminal", "magnifier", "pencil", "arrow", "branch"};
};

// An agent's latest activity: its kind and when it happened.
struct RoomGlyphActivity {
  ActivityKind kind = ActivityKind::shellCommand;
  Time at = 0;
  friend bool operator==(const RoomGlyphActivity&, const RoomGlyphActivity&) = default;
};

// A glyph on show from `since` until (not including) `until`.
struct RoomGlyphShown {
  RoomGlyph glyph = RoomGlyph::terminal;
  bool isMilestone = false;
  Time since = 0;
  Time until = 0;
  friend bool operator==(const RoomGlyphShown&, const RoomGlyphShown&) = default;
};

namespace roomGlyph {

using Activity = RoomGlyphActivity;
using Shown = RoomGlyphShown;

inline constexpr double linger = 12;
inline constexpr double milestoneLinger = 20;

// The glyph of an activity kind: shell command → terminal, research →
// magnifier, edit → pencil, push → arrow, pull request → branch.
RoomGlyph of(ActivityKind kind);

// The glyph over `agent` at `now`: only a working agent with an activity
// shows one. It counts from the activity's time, or from `now` when the
// activity is dated in the future, and is gone from `until` on.
[[nodiscard]] std::optional<Shown> shown(const CompanionAgent& agent, Time now);

}  // namespace roomGlyph

}  // namespace vessamire
