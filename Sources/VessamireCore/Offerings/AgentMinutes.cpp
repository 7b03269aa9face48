#include "Offerings/AgentMinutes.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Foundation/JsonCoding.h"
#include "Foundation/Saturating.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {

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

  // Where a session stops working inside the span, the weight may change.
  std::vector<Time> points;
  for (const auto& [sessionID, track] : tracks_) {
    if (!track.isWorking || !track.lastWork) continue;
    const Time end = *track.lastWork + workWindow;
    if (end > *through_ && end < time) points.push_back(end);
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  points.push_back(time);

  double sum = 0;
  Time cursor = *through_;
  for (Time point : points) {
    const auto weight = static_cast<double>(std::min(working(cursor), maxWeight));
    sum += (point - cursor) * weight;
    cursor = point;
  }
  through_ = time;
  std::erase_if(tracks_, [&](const auto& entry) { return !(entry.second.latest > time - trackLifetime); });
  return sum / 60;
}

double AgentMinutes::apply(const AgentActivity& activity) {
  if (std::holds_alternative<events::SubAgentUpdated>(activity.event)) return 0;
  const Time at = activity.timestamp;
  if (!std::isfinite(at)) return 0;
  const double minutes = advance(at);

  auto found = tracks_.find(activity.sessionID);
  Track track = found != tracks_.end() ? found->second : Track{std::nullopt, false, std::nullopt, at};

  if (const auto* started = std::get_if<events::SessionStarted>(&activity.event)) {
    if (!track.kind) {
      int64_t& count = sessionsByKind_[started->agent];
      count = saturating::add(count, 1);
    }
    track.kind = started->agent;
  }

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
            static_assert(std::is_same_v<E, events::SessionStarted> || std::is_same_v<E, events::SubAgentUpdated>);
          }
        },
        activity.event);
  }

  if (found != tracks_.end()) {
    found->second = std::move(track);
  } else {
    tracks_.emplace(activity.sessionID, std::move(track));
  }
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
