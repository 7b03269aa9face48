/*
 * Turns one incoming line into an outcome by passing it through stages, each of which can end the
 * work with its own reply: rate limit, decoding, the request's own problems, then judging against
 * the given state. Only the limiter changes between calls; the rules and extra views are set once.
 * A new state and a notice leave here together or not at all.
 */
#include "Awareness/RoomRequestDesk.h"

#include <utility>
#include <variant>

#include "Foundation/Overloaded.h"

namespace vessamire {

using Status = RoomReply::Status;

RoomRequestDesk::RoomRequestDesk(RoomArrangement rules, RoomRequests::ExtraViews extraViews)
    : rules_(std::move(rules)), extraViews_(std::move(extraViews)) {}

RoomRequestDesk::Outcome RoomRequestDesk::answer(std::string_view line, Time now, const VessamireState& state) {
  // Counted before it is read: a stream of garbage is held back like a
  // stream of requests.
  if (!limiter_.admit(now)) return {RoomReply(Status::refused, std::string(busy)), std::nullopt, std::nullopt};
  const auto request = roomLine::decodeRequest(line);
  if (!request) return {RoomReply(Status::invalid, std::string(unreadable)), std::nullopt, std::nullopt};
  // Runs before apply, so only requests without a problem of their own are judged against the
  // state.
  if (auto problem = RoomRequests::problem(*request)) {
    return {RoomReply(Status::invalid, std::move(*problem)), std::nullopt, std::nullopt};
  }

  // Held in a non-const local so that the handlers below can move the state and sentences out
  // instead of copying them.
  auto judged = RoomRequests::apply(*request, state, rules_, extraViews_);
  return std::visit(Overloaded{
                        [&](RoomRequests::Changed& changed) -> Outcome {
                          // Braced initialisers run left to right, so the state is already moved
                          // from when the notice is built; the notice must draw on changed.change,
                          // not on changed.state.
                          return {RoomReply(Status::done, changed.change.reply()), std::move(changed.state),
                                  changed.change.notice(request->agentKind())};
                        },
                        [](RoomRequests::Unchanged& unchanged) -> Outcome {
                          // Counts as done although no state is returned, so the caller has
                          // nothing to store.
                          return {RoomReply(Status::done, std::move(unchanged.sentence)), std::nullopt, std::nullopt};
                        },
                        [](RoomRequests::Refused& refused) -> Outcome {
                          return {RoomReply(Status::refused, std::move(refused.sentence)), std::nullopt, std::nullopt};
                        },
                    },
                    judged.value);
}

}  // namespace vessamire
