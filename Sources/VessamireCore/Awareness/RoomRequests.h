// The app's judge of a room request that arrived over "room.sock": it
// checks the request, applies its steps in order to a copy of the game
// state with the room's furniture rules, and returns the changed state with
// a description of the change, or the sentence saying why nothing changed.
// All or nothing: a refusal carries no state, so no step before the one
// that failed has any effect. Pure: it never changes the state handed in,
// reads no clock and keeps nothing between calls.
//
//   const auto outcome = RoomRequests::apply(request, state, rules, extraViews);
//   if (const auto* changed = std::get_if<RoomRequests::Changed>(&outcome.value)) {
//     save(changed->state);
//     answer(RoomReply(RoomReply::Status::done, changed->change.reply()));
//     notify(changed->change.notice(request.agentKind()));
//   }
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Awareness/RoomRequest.h"
#include "Scene/Facing.h"
#include "Sessions/AgentKind.h"
#include "Unlocks/RoomArrangement.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {

struct RoomRequests {
  RoomRequests() = delete;

  // The further facings the current theme draws for a piece, by its id.
  using ExtraViews = std::function<std::set<Facing>(std::string_view pieceID)>;

  // What a request did, in words.
  struct Change {
    // One lowercase clause per step, in order ("moved the armchair to
    // column 1, row 2").
    std::vector<std::string> steps;
    // The ids the steps touched, each once, in the order first touched.
    std::vector<std::string> pieces;
    // One clause for the whole change ("rearranged 3 pieces").
    std::string summary;

    // The sentence for the agent: "Done: " and the clauses.
    std::string reply() const;
    // The sentence for the user: the agent's name ("An agent" for none)
    // and the summary, without a full stop.
    std::string notice(std::optional<AgentKind> agent) const;

    friend bool operator==(const Change&, const Change&) = default;
  };

  // Every step applied.
  struct Changed {
    VessamireState state;
    Change change;
    friend bool operator==(const Changed&, const Changed&) = default;
  };
  // Nothing to do (a tidy of a tidy room).
  struct Unchanged {
    std::string sentence;
    friend bool operator==(const Unchanged&, const Unchanged&) = default;
  };
  // The request was wrong or a step could not be done; nothing changed.
  struct Refused {
    std::string sentence;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  struct Outcome {
    std::variant<Changed, Unchanged, Refused> value;
    friend bool operator==(const Outcome&, const Outcome&) = default;
  };

  // The sentence of the first thing wrong with the request on its own
  // (version, step count, ids, missing fields); none when well formed. Ids
  // are counted in characters as people see them.
  [[nodiscard]] static std::optional<std::string> problem(const RoomRequest& request);

  // Judges and applies the request. `extraViews` may be empty (no extra
  // views for any piece).
  [[nodiscard]] static Outcome apply(const RoomRequest& request, const VessamireState& state,
                                     const RoomArrangement& rules, const ExtraViews& extraViews = {});
};

}  // namespace vessamire
