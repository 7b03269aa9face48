// The game state's JSON, the `state` member of "vessamire.json". Files
// written before the counters existed carry a "progress" object instead of
// "stats"; the three lenient members are rebuilt when they cannot be read,
// so a damaged offering state or desk never costs the rest of the game.
#include "Foundation/JsonCoding.h"
#include "Foundation/Saturating.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {

namespace {

// Converts the game state to a JSON object and back. encode writes the members in a fixed order
// and leaves out two of them under conditions that decode answers with matching fallbacks, so a
// change to one side needs the same change on the other. decode fills a single state from top to
// bottom, and the helpers here serve its strict reads: a member that must be present, the older
// counters, and a map of times.
const Json& vessamireStateJsonRequiredMember(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) {
    json::fail(DecodeError::Kind::keyNotFound, "No value associated with key \"" + std::string(key) + "\".");
  }
  if (found->is_null()) {
    json::fail(DecodeError::Kind::valueNotFound,
               "Expected value for key \"" + std::string(key) + "\" but found null instead.");
  }
  return *found;
}

// The counters of a file that only kept the three milestone totals.
Stats legacyStats(const Json& progress) {
  // Each value is decoded before its key is looked at, so even a key that none of the three tests
  // knows must hold an integer.
  if (!progress.is_object()) json::typeMismatch("Dictionary", progress);
  Stats stats;
  for (const auto& [key, value] : progress.items()) {
    const int64_t count = JsonCoding<int64_t>::decode(value);
    if (key == "codePushed") stats.pushes = count;
    if (key == "pullRequestOpened") stats.pullRequests = count;
    if (key == "researchPerformed") stats.researchRuns = count;
  }
  // Derived, as the old object has no such counts: 3 pushes, 2 pull requests and 1 research run
  // give 6 tool calls and 1 session, while all zeros give 0 and 0. The sum stops at the integer
  // limit instead of overflowing.
  stats.toolCalls = saturating::add(saturating::add(stats.pushes, stats.pullRequests), stats.researchRuns);
  stats.sessions = stats.toolCalls > 0 ? 1 : 0;
  return stats;
}

std::map<std::string, Time, std::less<>> timesByID(const Json& value) {
  if (!value.is_object()) json::typeMismatch("Dictionary", value);
  std::map<std::string, Time, std::less<>> times;
  for (const auto& [id, time] : value.items()) times.emplace(id, JsonCoding<double>::decode(time));
  return times;
}

}  // namespace

Json JsonCoding<VessamireState>::encode(const VessamireState& value) {
  Json object = Json::object();
  json::put(object, "installedAt", value.installedAt);
  json::put(object, "stats", value.stats);
  json::put(object, "history", value.history);
  json::put(object, "achievements", value.achievements);
  json::put(object, "pieces", value.pieces);
  // Written even when empty, because decode requires this member and rejects null.
  Json counted = Json::object();
  for (const auto& [id, time] : value.countedMilestones) counted[id] = time;
  object["countedMilestones"] = std::move(counted);
  json::put(object, "countedThrough", value.countedThrough);
  json::put(object, "ledger", value.ledger);
  // Left out when equal to what freshOfferings gives for this state; decode then calls the same
  // function to restore it.
  if (value.offerings != value.freshOfferings()) json::put(object, "offerings", value.offerings);
  // scrolls alone decides: a desk with 0 scrolls is not written and reads back as Desk{}.
  if (value.desk.scrolls != 0) json::put(object, "desk", value.desk);
  return object;
}

VessamireState JsonCoding<VessamireState>::decode(const Json& value) {
  const Json& object = json::requireObject(value);
  VessamireState state;
  state.installedAt = json::optional<double>(object, "installedAt");
  if (auto stats = json::optional<Stats>(object, "stats")) {
    state.stats = std::move(*stats);
  } else {
    // Asked for only when "stats" gave no value; from then on a missing or null "progress" is an
    // error.
    state.stats = legacyStats(vessamireStateJsonRequiredMember(object, "progress"));
  }
  state.history = json::optional<Stats>(object, "history").value_or(Stats{});
  state.achievements = json::optional<std::vector<EarnedAchievement>>(object, "achievements").value_or(
      std::vector<EarnedAchievement>{});
  state.pieces = json::required<std::vector<VessamireState::PlacedPiece>>(object, "pieces");
  state.countedMilestones = timesByID(vessamireStateJsonRequiredMember(object, "countedMilestones"));
  state.countedThrough = json::optional<double>(object, "countedThrough");
  state.ledger = json::lenient<MilestoneLedger>(object, "ledger");
  if (auto offerings = json::lenient<OfferingState>(object, "offerings")) {
    state.offerings = std::move(*offerings);
  } else {
    // Called on the state being built, so any member freshOfferings depends on must be decoded
    // above this point; desk is not yet read here.
    state.offerings = state.freshOfferings();
  }
  state.desk = json::lenient<Desk>(object, "desk").value_or(Desk{});
  return state;
}

}  // namespace vessamire
