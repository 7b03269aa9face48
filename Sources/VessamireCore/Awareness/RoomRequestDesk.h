// The app's answer to one line that arrived over "room.sock". Every line is
// first let through the rate limit (a line that cannot be read counts too),
// then read, checked and applied with RoomRequests to the game state the
// caller holds, and answered with one RoomReply:
//   over the limit          refused  "Too many changes at once. Wait a moment, then try again."
//   not a request           invalid  "That request could not be read."
//   a problem of its own    invalid  the problem's sentence
//   changed                 done     the change's reply, with the new state and the user's notice
//   nothing to do           done     the outcome's sentence
//   a step refused          refused  the refusal's sentence
// Pure but for the rate limit it keeps: it never changes the state handed
// in and reads no clock. No lock: one caller at a time.
//
//   auto outcome = desk.answer(line, platform::wallClockNow(), state);
//   if (outcome.state) store(std::move(*outcome.state));
//   if (outcome.notice) show(*outcome.notice);
//   return roomLine::encode(outcome.reply);
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Awareness/RoomRequest.h"
#include "Awareness/RoomRequestLimiter.h"
#include "Awareness/RoomRequests.h"
#include "Foundation/Time.h"
#include "Unlocks/RoomArrangement.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {

class RoomRequestDesk {
 public:
  static constexpr std::string_view busy = "Too many changes at once. Wait a moment, then try again.";
  static constexpr std::string_view unreadable = "That request could not be read.";

  struct Outcome {
    RoomReply reply;
    // The game state after a change, for the caller to keep; none when
    // nothing changed.
    std::optional<VessamireState> state;
    // What the user is told of a change ("Codex moved the armchair"); none
    // when nothing changed.
    std::optional<std::string> notice;
    friend bool operator==(const Outcome&, const Outcome&) = default;
  };

  // `rules` judge every request; `extraViews` may be empty (no extra views
  // for any piece).
  explicit RoomRequestDesk(RoomArrangement rules = RoomArrangement::standardSettings(),
                           RoomRequests::ExtraViews extraViews = {});

  // The answer to `line` (one request line without its line feed) arriving
  // at `now`, judged on `state`.
  [[nodiscard]] Outcome answer(std::string_view line, Time now, const VessamireState& state);

 private:
  RoomArrangement rules_;
  RoomRequests::ExtraViews extraViews_;
  RoomRequestLimiter limiter_;
};

}  // namespace vessamire
