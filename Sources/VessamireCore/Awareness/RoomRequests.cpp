/*
 * Answers a request with a changed state, a note that there is nothing to do, or a refusal.
 * Checking the request on its own comes first, so the arranging code may count on at least one
 * step and on the fields a move or swap needs. A tidy goes straight to the furniture rules, while
 * an arrangement threads a working copy through its steps and gathers clauses and piece ids on the
 * way. The first failing step drops that copy and is put into words; otherwise the agent's and the
 * user's sentences are built from what was gathered.
 */
#include "Awareness/RoomRequests.h"

#include <algorithm>

#include "AppIdentity.h"
#include "Awareness/RoomRequestStep.h"
#include "Foundation/Text.h"

namespace vessamire {

namespace step = roomRequestStep;

namespace {

// "The step" for a request of one step, else "Step 3".
std::string stepLabel(size_t index, size_t count) {
  return count == 1 ? std::string("The step") : "Step " + std::to_string(index + 1);
}

// Judges the form of an id only: one that passes may still name no piece in the room, which comes
// out later as a refusal of the step.
bool isUsableID(const std::string& id) {
  return !id.empty() && text::characterCount(id) <= RoomRequest::idLimit;
}

std::string capitalised(std::string text) {
  // Only ASCII a to z is shifted, so 'm' becomes 'M' while a digit or a byte of a multi-byte
  // character stays as it is.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string failureReason(const step::Failure& failure, const RoomRequest::Step& requested,
                          const VessamireState& before, const RoomArrangement& rules,
                          const std::set<Facing>& views) {
  struct Reason {
    const RoomRequest::Step& requested;
    const VessamireState& before;
    const RoomArrangement& rules;
    const std::set<Facing>& views;
    std::string operator()(const step::Rule& rule) const {
      std::string sentence = rules.reason(rule.refusal);
      if (std::holds_alternative<refusal::NotInRoom>(rule.refusal)) {
        sentence += " The room tool lists the pieces and their ids.";
      }
      return sentence;
    }
    std::string operator()(const step::AlreadyFacing&) const {
      // The facing may be absent, since problem accepts a turn without one, hence the fallback
      // words.
      return "It already faces " +
             (requested.facing ? std::string(rawValue(*requested.facing)) : std::string("that way")) + ".";
    }
    std::string operator()(const step::CannotFace&) const {
      return step::unavailableFacing(requested, before, rules, views);
    }
  };
  return std::visit(Reason{requested, before, rules, views}, failure);
}

std::string summary(const RoomRequest& request, const std::vector<std::string>& touched,
                    const RoomArrangement& rules) {
  const auto swapClause = [&](const RoomRequest::Step& s) {
    return "swapped " + step::label(s.piece, rules) + " and " + step::label(s.with.value_or(""), rules);
  };
  // Counts pieces, not steps: moving one piece and then turning it touches one id, and the last
  // step picks the verb, giving "turned" and the label.
  if (touched.size() == 1) {
    const auto& last = request.steps.back();
    switch (last.action) {
      case RoomRequest::Step::Action::move: return "moved " + step::label(last.piece, rules);
      case RoomRequest::Step::Action::turn: return "turned " + step::label(last.piece, rules);
      case RoomRequest::Step::Action::swap: return swapClause(last);
    }
  }
  // A lone swap of two pieces touches two ids and so misses the branch above; without this case it
  // would read "rearranged 2 pieces".
  if (request.steps.size() == 1 && request.steps.front().action == RoomRequest::Step::Action::swap) {
    return swapClause(request.steps.front());
  }
  return "rearranged " + std::to_string(touched.size()) + " pieces";
}

// Keeps the order of first touch, which a sorted set would lose; summary counts the entries, so a
// duplicate would make its number wrong.
void touch(std::vector<std::string>& touched, const std::string& id) {
  if (std::find(touched.begin(), touched.end(), id) == touched.end()) touched.push_back(id);
}

RoomRequests::Outcome arrange(const RoomRequest& request, const VessamireState& state, const RoomArrangement& rules,
                              const RoomRequests::ExtraViews& extraViews) {
  VessamireState working = state;
  RoomRequests::Change change;
  for (size_t index = 0; index < request.steps.size(); ++index) {
    const auto& requested = request.steps[index];
    // Calling an empty std::function throws, so a missing callback is turned into an empty set
    // here.
    const std::set<Facing> views = extraViews ? extraViews(requested.piece) : std::set<Facing>{};
    // Each step starts from the result of the ones before it, not from the state handed in, so the
    // order of steps counts.
    auto applied = step::apply(requested, working, rules, views);
    if (const auto* failure = std::get_if<step::Failure>(&applied)) {
      std::string sentence = "Nothing was changed. ";
      if (request.steps.size() != 1) {
        sentence += "Step " + std::to_string(index + 1) + " (" + std::string(rawValue(requested.action)) + " " +
                    step::label(requested.piece, rules) + "): ";
      }
      // The working copy is replaced only on success, so here it is still the state this step was
      // tried on, earlier steps included, and the reason is worded from that.
      return {RoomRequests::Refused{sentence + failureReason(*failure, requested, working, rules, views)}};
    }
    auto& done = std::get<step::Applied>(applied);
    working = std::move(done.state);
    change.steps.push_back(std::move(done.clause));
    touch(change.pieces, requested.piece);
    if (requested.action == RoomRequest::Step::Action::swap) touch(change.pieces, requested.with.value_or(""));
  }
  change.summary = summary(request, change.pieces, rules);
  return {RoomRequests::Changed{std::move(working), std::move(change)}};
}

}  // namespace

std::optional<std::string> RoomRequests::problem(const RoomRequest& request) {
  // Checked first, so a request of another version gets this answer whatever else is wrong with
  // it.
  if (request.version != RoomRequest::currentVersion) {
    const std::string app(AppIdentity::defaultName);
    return "The helper and " + app + " are different versions. Quitting and reopening " + app +
           ", then starting a new session, should fix it.";
  }
  switch (request.kind) {
    case RoomRequest::Kind::tidy:
      if (!request.steps.empty()) return std::string("Tidy takes no steps.");
      return std::nullopt;
    case RoomRequest::Kind::arrange:
      break;
  }
  if (request.steps.empty()) return std::string("Give at least one step.");
  if (request.steps.size() > RoomRequest::stepLimit) {
    return "At most " + std::to_string(RoomRequest::stepLimit) + " steps at a time.";
  }
  for (size_t index = 0; index < request.steps.size(); ++index) {
    const auto& requested = request.steps[index];
    const std::string label = stepLabel(index, request.steps.size());
    if (!isUsableID(requested.piece) || (requested.with && !isUsableID(*requested.with))) {
      return label + " names no piece, or an id longer than any piece has. Use the ids the room tool lists.";
    }
    switch (requested.action) {
      case RoomRequest::Step::Action::move:
        if (!requested.column || !requested.row) return label + " moves a piece, so it needs a column and a row.";
        break;
      case RoomRequest::Step::Action::swap:
        if (!requested.with) return label + " swaps, so it needs the piece to swap with.";
        break;
      case RoomRequest::Step::Action::turn:
        break;
    }
  }
  return std::nullopt;
}

RoomRequests::Outcome RoomRequests::apply(const RoomRequest& request, const VessamireState& state,
                                          const RoomArrangement& rules, const ExtraViews& extraViews) {
  if (auto sentence = problem(request)) return {Refused{std::move(*sentence)}};
  switch (request.kind) {
    case RoomRequest::Kind::tidy:
      if (!rules.isArranged(state)) {
        return {Unchanged{"Nothing to tidy: every piece is already where it started."}};
      }
      // A tidy has one clause but lists no piece ids, and its summary is fixed text rather than
      // worked out from the pieces touched.
      return {Changed{rules.reset(state), Change{{"put every piece back where it started"}, {}, "tidied up the room"}}};
    case RoomRequest::Kind::arrange:
      break;
  }
  return arrange(request, state, rules, extraViews);
}

std::string RoomRequests::Change::reply() const {
  std::string clauses;
  // The separator goes before each clause but the first: "moved a" and "turned b" become "moved a;
  // turned b", and only the very first letter is raised afterwards.
  for (const auto& clause : steps) clauses += (clauses.empty() ? "" : "; ") + clause;
  return "Done: " + capitalised(clauses) + ". The user sees that you did it, and Undo on the Room page takes it back.";
}

std::string RoomRequests::Change::notice(std::optional<AgentKind> agent) const {
  const std::string name = agent ? std::string(agentKind::displayName(*agent)) : std::string("An agent");
  return name + " " + summary;
}

}  // namespace vessamire
