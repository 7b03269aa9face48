// The counters' JSON inside the game state file. Sets are written in
// ascending order so that equal values give equal bytes.
#include "Foundation/JsonCoding.h"
#include "Stats/Stats.h"

namespace vessamire {

namespace {

// Iteration over the set fixes the order, whatever order the values were added in: 20240306 added
// before 20240305 is still written as [20240305, 20240306].
template <class T>
Json arrayOf(const std::set<T>& values) {
  Json array = Json::array();
  for (const T& value : values) array.push_back(json::encode(value));
  return array;
}

// Reads through a vector, so the input need not be sorted or free of duplicates: [3, 1, 3] becomes
// {1, 3}, and writing it back gives [1, 3].
template <class T>
std::set<T> requiredSet(const Json& object, std::string_view key) {
  const auto values = json::required<std::vector<T>>(object, key);
  return std::set<T>(values.begin(), values.end());
}

}  // namespace

// `notedIn` is left out because it only means something next to the `notedProjects` of the running
// value, which is not written either.
Json JsonCoding<Stats::Track>::encode(const Stats::Track& value) {
  Json object = Json::object();
  json::put(object, "kind", value.kind);
  json::put(object, "project", value.project);
  json::put(object, "through", value.through);
  // Assigned even when the set is empty, as [], because decoding insists on the key.
  object["idsAtThrough"] = arrayOf(value.idsAtThrough);
  json::put(object, "isWorking", value.isWorking);
  json::put(object, "lastWork", value.lastWork);
  json::put(object, "stretchStart", value.stretchStart);
  json::put(object, "lastResearch", value.lastResearch);
  return object;
}

// `through` and `idsAtThrough` only work as a pair: the ids are those taken in at exactly that
// time, and a repeat is recognised by both. Hence both are required, while an absent optional key
// leaves its field empty.
Stats::Track JsonCoding<Stats::Track>::decode(const Json& value) {
  Stats::Track track;
  track.kind = json::optional<AgentKind>(value, "kind");
  track.project = json::optional<std::string>(value, "project");
  track.through = json::required<double>(value, "through");
  track.idsAtThrough = requiredSet<std::string>(value, "idsAtThrough");
  track.isWorking = json::required<bool>(value, "isWorking");
  track.lastWork = json::optional<double>(value, "lastWork");
  track.stretchStart = json::optional<double>(value, "stretchStart");
  track.lastResearch = json::optional<double>(value, "lastResearch");
  return track;
}

// Each key here must match the one `decode` reads. A field added to both as required makes state
// files written before it fail to decode; reading it as optional avoids that. `trackIndex`,
// `notedProjects` and `lastTrack` stay out, as they can be rebuilt from the rest.
Json JsonCoding<Stats>::encode(const Stats& value) {
  Json object = Json::object();
  json::put(object, "pushes", value.pushes);
  json::put(object, "pullRequests", value.pullRequests);
  json::put(object, "researchRuns", value.researchRuns);
  json::put(object, "sessions", value.sessions);
  json::put(object, "prompts", value.prompts);
  json::put(object, "toolCalls", value.toolCalls);
  object["agentKinds"] = arrayOf(value.agentKinds);
  object["projects"] = arrayOf(value.projects);
  object["activeDays"] = arrayOf(value.activeDays);
  json::put(object, "bestStreak", value.bestStreak);
  json::put(object, "peakWorkingSessions", value.peakWorkingSessions);
  json::put(object, "longestStretch", value.longestStretch);
  json::put(object, "mostProjectsInADay", value.mostProjectsInADay);
  json::put(object, "workedLateAtNight", value.workedLateAtNight);
  json::put(object, "workedEarlyMorning", value.workedEarlyMorning);
  json::put(object, "workedOnWeekend", value.workedOnWeekend);
  json::put(object, "day", value.day);
  object["dayProjects"] = arrayOf(value.dayProjects);
  Json tracks = Json::object();
  for (const auto& [sessionID, track] : value.tracks) tracks[sessionID] = json::encode(track);
  object["tracks"] = std::move(tracks);
  return object;
}

// Fills a fresh value, so the track index starts unbuilt and the first activity builds it from the
// tracks read here.
Stats JsonCoding<Stats>::decode(const Json& value) {
  Stats stats;
  stats.pushes = json::required<int64_t>(value, "pushes");
  stats.pullRequests = json::required<int64_t>(value, "pullRequests");
  stats.researchRuns = json::required<int64_t>(value, "researchRuns");
  stats.sessions = json::required<int64_t>(value, "sessions");
  stats.prompts = json::required<int64_t>(value, "prompts");
  stats.toolCalls = json::required<int64_t>(value, "toolCalls");
  stats.agentKinds = requiredSet<AgentKind>(value, "agentKinds");
  stats.projects = requiredSet<std::string>(value, "projects");
  stats.activeDays = requiredSet<int64_t>(value, "activeDays");
  stats.bestStreak = json::required<int64_t>(value, "bestStreak");
  stats.peakWorkingSessions = json::required<int64_t>(value, "peakWorkingSessions");
  stats.longestStretch = json::required<double>(value, "longestStretch");
  stats.mostProjectsInADay = json::required<int64_t>(value, "mostProjectsInADay");
  stats.workedLateAtNight = json::required<bool>(value, "workedLateAtNight");
  stats.workedEarlyMorning = json::required<bool>(value, "workedEarlyMorning");
  stats.workedOnWeekend = json::required<bool>(value, "workedOnWeekend");
  stats.day = json::optional<int64_t>(value, "day");
  stats.dayProjects = requiredSet<std::string>(value, "dayProjects");
  // The tracks are read by hand because their keys are session ids, not fixed names. An empty
  // object is fine and gives no tracks; a missing key or another type is an error. Both error
  // calls must not return, since the lines after them use `found` as a valid object.
  const Json& object = json::requireObject(value);
  const auto found = object.find("tracks");
  if (found == object.end()) json::fail(DecodeError::Kind::keyNotFound, "No value associated with key \"tracks\".");
  if (!found->is_object()) json::typeMismatch("Dictionary", *found);
  // Nothing is caught here, so one malformed track fails the whole decode instead of being dropped
  // quietly.
  for (const auto& [sessionID, track] : found->items()) {
    stats.tracks.emplace(sessionID, JsonCoding<Stats::Track>::decode(track));
  }
  return stats;
}

}  // namespace vessamire
