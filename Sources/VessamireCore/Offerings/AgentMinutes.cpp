/*
 * Sums working time over sessions, capped at maxWeight at each moment, into minutes. An activity
 * goes through apply, which first advances to its timestamp with the tracks as they were and only
 * then changes its session's track, so the span before an event is weighed without it. The advance
 * reads the ends of the work windows from a sorted index over the tracks; apply patches that
 * index, and forgetting tracks refills it. The JSON form leaves the index out, so a decoded meter
 * builds it when it is next needed.
 */
#include "Offerings/AgentMinutes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Foundation/JsonCoding.h"
#include "Foundation/Saturating.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {

// Keeps the best kind so far in one pass: with "codex" and "claudeCode" both at 3, "claudeCode"
// wins whichever the map yields first.
std::optional<AgentKind> AgentMinutes::favouriteKind() const {
  std::optional<AgentKind> favourite;
  int64_t most = 0;
  for (const auto& [kind, count] : sessionsByKind_) {
    // The map's order is the declaration order, not the raw values', so ties
    // are settled on the raw value explicitly.
    if (!favourite || count > most || (count == most && rawValue(kind) < rawValue(*favourite))) {
      favourite = kind;
      most = count;
    }
  }
  return favourite;
}

// A stopped track has no end although lastWork keeps its value, so it adds no weight. Work last
// seen at 1000 gives the end 1600.
std::optional<Time> AgentMinutes::workEnd(const Track& track) {
  if (!track.isWorking || !track.lastWork) return std::nullopt;
  return *track.lastWork + workWindow;
}

void AgentMinutes::buildIndex() {
  Index& index = index_.value;
  // Infinity is the bound for no tracks at all: forgetBefore then returns at once.
  index.earliestLatest = std::numeric_limits<Time>::infinity();
  index.workEnds.clear();
  for (const auto& [sessionID, track] : tracks_) {
    index.earliestLatest = std::min(index.earliestLatest, track.latest);
    if (const auto end = workEnd(track)) index.workEnds.push_back(*end);
  }
  std::sort(index.workEnds.begin(), index.workEnds.end());
  index.built = true;
}

// `endBefore` must be taken before the track changes, because the old end is found by its exact
// value. Equal ends of different tracks are interchangeable, so removing one of them is enough.
void AgentMinutes::reindex(std::optional<Time> endBefore, const Track& after) {
  Index& index = index_.value;
  // The bound only moves down here. When the track that set it gets a newer event it stays too
  // low, which costs forgetBefore one needless walk but never hides an old track; that walk sets
  // it exactly.
  index.earliestLatest = std::min(index.earliestLatest, after.latest);
  const std::optional<Time> end = workEnd(after);
  if (endBefore == end) return;
  auto& ends = index.workEnds;
  if (endBefore) {
    const auto at = std::lower_bound(ends.begin(), ends.end(), *endBefore);
    if (at != ends.end() && *at == *endBefore) ends.erase(at);
  }
  if (end) ends.insert(std::upper_bound(ends.begin(), ends.end(), *end), *end);
}

void AgentMinutes::forgetBefore(Time oldest) {
  Index& index = index_.value;
  // Nothing to forget: no track's newest event is at or before `oldest`.
  if (index.earliestLatest > oldest) return;
  Time earliest = std::numeric_limits<Time>::infinity();
  // The remembered entries may be among those erased below, so they are dropped first.
  lastTrack_.forget();
  std::erase_if(tracks_, [&](const auto& entry) {
    const Track& track = entry.second;
    if (!(track.latest > oldest)) return true;
    earliest = std::min(earliest, track.latest);
    return false;
  });
  index.earliestLatest = earliest;
  // Forgotten tracks may have been working: the ends are taken again.
  index.workEnds.clear();
  for (const auto& [sessionID, track] : tracks_) {
    if (const auto end = workEnd(track)) index.workEnds.push_back(*end);
  }
  std::sort(index.workEnds.begin(), index.workEnds.end());
}

// Walks the tracks instead of the index, so it needs no built index, and does not cap the count at
// maxWeight.
int64_t AgentMinutes::working(Time time) const {
  int64_t count = 0;
  for (const auto& [sessionID, track] : tracks_) {
    if (track.isWorking && track.lastWork && *track.lastWork + workWindow > time) ++count;
  }
  return count;
}

double AgentMinutes::advance(Time time) {
  if (!std::isfinite(time)) return 0;
  if (!through_) {
    through_ = time;
    return 0;
  }
  if (!(time > *through_)) return 0;
  if (!index_.value.built) buildIndex();
  const std::vector<Time>& ends = index_.value.workEnds;

  // Where a session stops working inside the span, the weight may change:
  // at each end after `through` and before `time`. A track works until its
  // end, so the tracks working from a point on are the ends after it.
  double sum = 0;
  // With `through` at 0, ends at 300 and 600 and `time` 900, the steps add 300 * 2, 300 * 1 and
  // 300 * 0, so 900 session seconds, or 15 minutes.
  Time cursor = *through_;
  for (auto next = std::upper_bound(ends.begin(), ends.end(), cursor);;) {
    const Time point = next != ends.end() && *next < time ? *next : time;
    const auto working = static_cast<int64_t>(ends.end() - next);
    sum += (point - cursor) * static_cast<double>(std::min(working, maxWeight));
    cursor = point;
    if (point == time) break;
    // Steps over all ends equal to the new cursor together, so each round moves forward and tracks
    // that stop there no longer count.
    next = std::upper_bound(next, ends.end(), point);
  }
  through_ = time;
  // Forgetting comes after the sum: in an advance of two days, a track too old to keep may still
  // have worked during the first minutes of the span.
  forgetBefore(time - trackLifetime);
  return sum / 60;
}

double AgentMinutes::apply(const AgentActivity& activity) {
  if (std::holds_alternative<events::SubAgentUpdated>(activity.event)) return 0;
  const Time at = activity.timestamp;
  if (!std::isfinite(at)) return 0;
  const double minutes = advance(at);
  // The advance returns early, without building the index, on the first activity and on one not
  // after `through`, yet reindex below needs it built from the unchanged tracks.
  if (!index_.value.built) buildIndex();

  auto* found = lastTrack_.find(tracks_, activity.sessionID);
  if (!found) {
    // A new track takes this activity's time as its latest, so the order check below accepts its
    // first event.
    found = lastTrack_.remember(
        *tracks_.try_emplace(activity.sessionID, Track{std::nullopt, false, std::nullopt, at}).first);
  }
  Track& track = found->second;
  const std::optional<Time> endBefore = workEnd(track);

  if (const auto* started = std::get_if<events::SessionStarted>(&activity.event)) {
    // Only the first start on a track is counted, so repeated starts of a session add nothing.
    // Once its track has been forgotten, a session that starts again counts again.
    if (!track.kind) {
      int64_t& count = sessionsByKind_[started->agent];
      count = saturating::add(count, 1);
    }
    track.kind = started->agent;
  }

  // An event older than the track's latest leaves the working state alone. One with an equal time
  // is applied, so of work and a turn's end both at 500, the one that arrives last decides.
  if (!(at < track.latest)) {
    track.latest = at;
    std::visit(
        [&](const auto& event) {
          using E = std::decay_t<decltype(event)>;
          if constexpr (std::is_same_v<E, events::PromptSubmitted> || std::is_same_v<E, events::ToolUsed> ||
                        std::is_same_v<E, events::QuestionAnswered> || std::is_same_v<E, events::CodePushed> ||
                        std::is_same_v<E, events::PullRequestOpened> ||
                        std::is_same_v<E, events::ResearchPerformed>) {
            track.isWorking = true;
            track.lastWork = at;
          } else if constexpr (std::is_same_v<E, events::WaitingForUser> ||
                               std::is_same_v<E, events::TurnCompleted> || std::is_same_v<E, events::SessionEnded>) {
            track.isWorking = false;
          } else {
            // Makes a new event type fail to compile until it is sorted into work, stop or
            // neither. SubAgentUpdated returned at the top but is listed because the visitor is
            // instantiated for every alternative.
            static_assert(std::is_same_v<E, events::SessionStarted> || std::is_same_v<E, events::SubAgentUpdated>);
          }
        },
        activity.event);
  }

  reindex(endBefore, track);
  return minutes;
}

Json JsonCoding<AgentMinutes::Track>::encode(const AgentMinutes::Track& value) {
  Json object = Json::object();
  json::put(object, "kind", value.kind);
  json::put(object, "isWorking", value.isWorking);
  json::put(object, "lastWork", value.lastWork);
  json::put(object, "latest", value.latest);
  return object;
}

AgentMinutes::Track JsonCoding<AgentMinutes::Track>::decode(const Json& value) {
  AgentMinutes::Track track;
  track.kind = json::optional<AgentKind>(value, "kind");
  track.isWorking = json::required<bool>(value, "isWorking");
  track.lastWork = json::optional<double>(value, "lastWork");
  track.latest = json::required<double>(value, "latest");
  return track;
}

Json JsonCoding<AgentMinutes>::encode(const AgentMinutes& value) {
  Json object = Json::object();
  json::put(object, "through", value.through_);
  Json kinds = Json::array();
  for (const auto& [kind, count] : value.sessionsByKind_) {
    kinds.push_back(json::encode(kind));
    kinds.push_back(count);
  }
  object["sessionsByKind"] = std::move(kinds);
  Json tracks = Json::object();
  for (const auto& [sessionID, track] : value.tracks_) tracks[sessionID] = json::encode(track);
  object["tracks"] = std::move(tracks);
  return object;
}

namespace {

// The result refers into `object` and is valid only as long as that is.
const Json& requiredMember(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) {
    json::fail(DecodeError::Kind::keyNotFound, "No value associated with key \"" + std::string(key) + "\".");
  }
  return *found;
}

}  // namespace

AgentMinutes JsonCoding<AgentMinutes>::decode(const Json& value) {
  const Json& object = json::requireObject(value);
  AgentMinutes meter(json::optional<double>(object, "through"));

  const Json& kinds = requiredMember(object, "sessionsByKind");
  if (!kinds.is_array()) json::typeMismatch("Array", kinds);
  // Checked before the loop, so that reading `i + 1` stays inside the array.
  if (kinds.size() % 2 != 0) {
    json::fail(DecodeError::Kind::dataCorrupted, "Unkeyed container reached end before value in key-value pair.");
  }
  for (size_t i = 0; i < kinds.size(); i += 2) {
    meter.sessionsByKind_[JsonCoding<AgentKind>::decode(kinds[i])] = JsonCoding<int64_t>::decode(kinds[i + 1]);
  }

  const Json& tracks = requiredMember(object, "tracks");
  if (!tracks.is_object()) json::typeMismatch("Dictionary", tracks);
  for (const auto& [sessionID, track] : tracks.items()) {
    meter.tracks_.emplace(sessionID, JsonCoding<AgentMinutes::Track>::decode(track));
  }
  return meter;
}

}  // namespace vessamire
