/*
 * Applies a single move, swap or turn by asking the furniture rules for a new state, leaving the
 * given one untouched, and pairs the result with a clause describing it. The rules can only turn a
 * piece by one step, so reaching a named facing means turning a working copy again and again and
 * checking effectiveFacing after each turn. The same walk, run to collect facings instead of to
 * find one, supplies the sentence for a facing that cannot be had.
 */
#include "Awareness/RoomRequestStep.h"

#include <algorithm>
#include <vector>

#include "Foundation/Text.h"

namespace vessamire::roomRequestStep {

namespace {

// Bounds both turning loops, so they end even when the wanted facing never comes up.
constexpr int turnsAround = 4;

std::string facingWord(std::optional<Facing> facing) {
  return facing ? std::string(rawValue(*facing)) : std::string("that way");
}

// Changes only a leading ASCII letter, so "the armchair" becomes "The armchair", while text
// starting with any other byte is returned as it is.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::variant<Applied, Failure> turned(const RoomRequest::Step& step, VessamireState&& next,
                                      const RoomArrangement& rules) {
  std::string clause = "turned " + label(step.piece, rules);
  // Reads the facing from the state after the turn, and has to do so before that state is moved
  // into the result. Without a known facing the clause stops after the label.
  if (const auto facing = effectiveFacing(step.piece, next, rules)) clause += " to face " + facingWord(facing);
  return Applied{std::move(next), std::move(clause)};
}

std::variant<Applied, Failure> turnTo(const RoomRequest::Step& step, Facing wanted, const VessamireState& state,
                                      const RoomArrangement& rules, const std::set<Facing>& views) {
  // One turn first, so a piece that may not be turned at all is refused by
  // the rule before it can be told it already faces that way.
  if (auto once = rules.turn(step.piece, state, views); !once) return Failure{Rule{once.error()}};
  // Compared on the original state; the trial turn above serves only for its refusal and its
  // result is dropped.
  if (effectiveFacing(step.piece, state, rules) == wanted) return Failure{AlreadyFacing{}};
  VessamireState candidate = state;
  // Each turn builds on the one before. If the wanted facing appears after the second turn, the
  // state with both turns is returned as one step; the states in between are never handed out.
  for (int turn = 0; turn < turnsAround; ++turn) {
    auto next = rules.turn(step.piece, candidate, views);
    // A refusal partway round is reported as the rule's own, not as CannotFace, which is kept for
    // a full round without a match.
    if (!next) return Failure{Rule{next.error()}};
    candidate = std::move(next).value();
    if (effectiveFacing(step.piece, candidate, rules) == wanted) return turned(step, std::move(candidate), rules);
  }
  return Failure{CannotFace{}};
}

}  // namespace

std::string label(std::string_view pieceID, const RoomArrangement& rules) {
  const Piece* piece = rules.catalogue.piece(pieceID);
  return piece ? "the " + text::lowercased(piece->name) : std::string("that piece");
}

std::optional<Facing> effectiveFacing(std::string_view pieceID, const VessamireState& state,
                                      const RoomArrangement& rules) {
  // A placement without a facing falls through to the catalogue, just like a piece without a
  // placement.
  if (const auto placement = state.placement(pieceID); placement && placement->facing) return placement->facing;
  const Piece* piece = rules.catalogue.piece(pieceID);
  return piece ? piece->orientation.facingValue() : std::nullopt;
}

std::variant<Applied, Failure> apply(const RoomRequest::Step& step, const VessamireState& state,
                                     const RoomArrangement& rules, const std::set<Facing>& views) {
  switch (step.action) {
    case RoomRequest::Step::Action::move: {
      const auto current = state.placement(step.piece);
      // The request carries no layer, so the piece keeps the one it is on, or gets the object
      // layer when it has no placement yet. A missing column or row counts as 0.
      const RoomPlacement target{step.column.value_or(0), step.row.value_or(0),
                                 current ? current->layer : RoomPlacement::Layer::object, std::nullopt};
      auto moved = rules.move(step.piece, target, state);
      if (!moved) return Failure{Rule{moved.error()}};
      // The clause names the target that was asked for, so a move to column 1, row 2 ends in "to
      // column 1, row 2".
      return Applied{std::move(moved).value(), "moved " + label(step.piece, rules) + " to column " +
                                                   std::to_string(target.column) + ", row " +
                                                   std::to_string(target.row)};
    }
    case RoomRequest::Step::Action::swap: {
      const std::string other = step.with.value_or("");
      auto swapped = rules.swap(step.piece, other, state);
      if (!swapped) return Failure{Rule{swapped.error()}};
      return Applied{std::move(swapped).value(),
                     "swapped " + label(step.piece, rules) + " and " + label(other, rules)};
    }
    case RoomRequest::Step::Action::turn: {
      if (step.facing) return turnTo(step, *step.facing, state, rules, views);
      auto next = rules.turn(step.piece, state, views);
      if (!next) return Failure{Rule{next.error()}};
      return turned(step, std::move(next).value(), rules);
    }
  }
  // Every listed action returns inside the switch; this covers a value outside the enum.
  return Failure{CannotFace{}};
}

std::string unavailableFacing(const RoomRequest::Step& step, const VessamireState& state,
                              const RoomArrangement& rules, const std::set<Facing>& views) {
  std::vector<std::string> reachable;
  VessamireState candidate = state;
  for (int turn = 0; turn < turnsAround; ++turn) {
    // Recorded before turning, so the facing the piece has now is listed too.
    if (const auto facing = effectiveFacing(step.piece, candidate, rules)) {
      const std::string word(rawValue(*facing));
      // A piece with only two facings meets each of them twice in four passes; each word is kept
      // once.
      if (std::find(reachable.begin(), reachable.end(), word) == reachable.end()) reachable.push_back(word);
    }
    auto next = rules.turn(step.piece, candidate, views);
    // A refused turn ends the walk but keeps the facings found so far.
    if (!next) break;
    candidate = std::move(next).value();
  }
  // Puts the words in alphabetical order instead of turning order, so "back-left" comes before
  // "front-right" whichever was met first.
  std::sort(reachable.begin(), reachable.end());
  std::string joined;
  for (const auto& word : reachable) joined += (joined.empty() ? "" : " or ") + word;
  return capitalised(label(step.piece, rules)) + " cannot face " + facingWord(step.facing) + "; it can face " +
         joined + ".";
}

}  // namespace vessamire::roomRequestStep
