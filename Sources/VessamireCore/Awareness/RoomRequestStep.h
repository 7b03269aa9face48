// One step of an arrange request applied to the working state, for
// RoomRequests: the new state and the step's clause, or why the step
// failed. Internal to the judge; the sentences are built in RoomRequests.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "Awareness/RoomRequest.h"
#include "Scene/Facing.h"
#include "Unlocks/RoomArrangement.h"
#include "Unlocks/VessamireState.h"

namespace vessamire::roomRequestStep {

// The furniture rules refused the step.
struct Rule {
  ArrangementRefusal refusal;
};
// The piece cannot be turned to the asked facing.
struct CannotFace {};
// The piece already faces the asked way.
struct AlreadyFacing {};
using Failure = std::variant<Rule, CannotFace, AlreadyFacing>;

struct Applied {
  VessamireState state;
  std::string clause;
};

// "the " and the piece's lowercased catalogue name; "that piece" for an id
// the catalogue lacks.
std::string label(std::string_view pieceID, const RoomArrangement& rules);

// Its placement's facing, else its catalogue art's; none for art without a
// front or a piece the catalogue lacks.
std::optional<Facing> effectiveFacing(std::string_view pieceID, const VessamireState& state,
                                      const RoomArrangement& rules);

std::variant<Applied, Failure> apply(const RoomRequest::Step& step, const VessamireState& state,
                                     const RoomArrangement& rules, const std::set<Facing>& views);

// "The floor lamp cannot face back-right; it can face front-left or
// front-right.": the facings one to four turns from `state` reach.
std::string unavailableFacing(const RoomRequest::Step& step, const VessamireState& state,
                              const RoomArrangement& rules, const std::set<Facing>& views);

}  // namespace vessamire::roomRequestStep
