/*
 * Creates a fresh offering state, answers questions about its slots and collection, and converts
 * it to and from JSON. The install time becomes a seed in milliseconds, and the constructor starts
 * both the contents generator and the shop seed from it. Encoding and decoding mirror each other
 * key by key, so a new field has to be added to both. Decoding a state without a required key
 * fails, which also applies to states saved before that key existed.
 */
#include "Offerings/OfferingState.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/JsonCoding.h"
#include "Offerings/OfferingEngine.h"

namespace vessamire {

// Fields not listed keep their defaults from the header. The salt is not zero, so the two
// generators start from different values for every seed. The division truncates: 37 milestones
// count as 3 offerings already accounted for.
OfferingState::OfferingState(uint64_t seed, std::optional<Time> countingFrom, int64_t milestones)
    : agentMinutes(countingFrom),
      random(seed),
      shopSeed(seed ^ shopSalt),
      milestoneOfferings(milestones / OfferingEngine::milestonesPerOffering) {}

std::vector<Offering> OfferingState::offerings() const {
  std::vector<Offering> filled;
  for (const auto& slot : slots) {
    if (slot) filled.push_back(*slot);
  }
  return filled;
}

bool OfferingState::owns(std::string_view collectibleID) const {
  return std::find(collection.begin(), collection.end(), collectibleID) != collection.end();
}

// The same install time always gives the same seed, so a fresh state can be reproduced. Fractions
// of a millisecond are cut off: 1.2345 seconds gives 1234. Without an install time the seed is 0.
uint64_t OfferingEngine::seed(std::optional<Time> installedAt) {
  if (!installedAt) return 0;
  const double milliseconds = std::trunc(TimeBase::toUnixSeconds(*installedAt) * 1000);
  int64_t whole = 0;
  // Converting NaN or an out-of-range double to an integer is undefined behaviour, so those cases
  // are settled before the cast.
  if (std::isnan(milliseconds)) {
    whole = 0;
  } else if (milliseconds >= 9223372036854775808.0) {
    whole = std::numeric_limits<int64_t>::max();
  } else if (milliseconds < -9223372036854775808.0) {
    whole = std::numeric_limits<int64_t>::min();
  } else {
    whole = static_cast<int64_t>(milliseconds);
  }
  // Times before 1970 wrap to large unsigned values: -1 becomes 2^64 - 1.
  return static_cast<uint64_t>(whole);
}

OfferingState OfferingEngine::newState(std::optional<Time> installedAt, int64_t milestones) {
  return OfferingState(seed(installedAt), installedAt, milestones);
}

Json JsonCoding<OfferingState>::encode(const OfferingState& value) {
  Json object = Json::object();
  Json slots = Json::array();
  // Empty slots are written as null rather than skipped, so each offering returns to its own
  // position.
  for (const auto& slot : value.slots) slots.push_back(slot ? json::encode(*slot) : Json(nullptr));
  object["slots"] = std::move(slots);
  json::put(object, "petals", value.petals);
  json::put(object, "collection", value.collection);
  Json equipped = Json::object();
  for (const auto& [target, id] : value.equipped) equipped[target] = id;
  object["equipped"] = std::move(equipped);
  json::put(object, "agentMinutes", value.agentMinutes);
  json::put(object, "bankedMinutes", value.bankedMinutes);
  json::put(object, "random", value.random);
  json::put(object, "shopSeed", value.shopSeed);
  json::put(object, "openings", value.openings);
  json::put(object, "legendaries", value.legendaries);
  json::put(object, "openingsSinceLegendary", value.openingsSinceLegendary);
  json::put(object, "milestoneOfferings", value.milestoneOfferings);
  json::put(object, "lastMorningDay", value.lastMorningDay);
  json::put(object, "housewarmingGiven", value.housewarmingGiven);
  json::put(object, "earned", value.earned);
  json::put(object, "shopDay", value.shopDay);
  json::put(object, "boughtToday", value.boughtToday);
  return object;
}

namespace {

// A required member that may not be null either (null is no array, no object).
const Json& offeringStateMember(const Json& object, std::string_view key) {
  // The result refers into the object passed in, so it may be used only while that object lives.
  const auto found = object.find(key);
  if (found == object.end()) {
    json::fail(DecodeError::Kind::keyNotFound, "No value associated with key \"" + std::string(key) + "\".");
  }
  return *found;
}

}  // namespace

OfferingState JsonCoding<OfferingState>::decode(const Json& value) {
  const Json& object = json::requireObject(value);
  // Starts from a default state and overwrites it field by field; the caller gets it only once
  // every field has been read.
  OfferingState state;
  const Json& slots = offeringStateMember(object, "slots");
  if (!slots.is_array()) json::typeMismatch("Array", slots);
  // A default state already has four empty slots; without the clear, the slots read would be
  // appended after them.
  state.slots.clear();
  for (const Json& slot : slots) {
    if (slot.is_null()) {
      state.slots.emplace_back(std::nullopt);
    } else {
      state.slots.emplace_back(JsonCoding<Offering>::decode(slot));
    }
  }
  state.petals = json::required<int64_t>(object, "petals");
  state.collection = json::required<std::vector<std::string>>(object, "collection");
  const Json& equipped = offeringStateMember(object, "equipped");
  if (!equipped.is_object()) json::typeMismatch("Dictionary", equipped);
  for (const auto& [target, id] : equipped.items()) state.equipped.emplace(target, JsonCoding<std::string>::decode(id));
  state.agentMinutes = json::required<AgentMinutes>(object, "agentMinutes");
  state.bankedMinutes = json::required<double>(object, "bankedMinutes");
  state.random = json::required<SeededRandom>(object, "random");
  state.shopSeed = json::required<SeededRandom>(object, "shopSeed");
  state.openings = json::required<int64_t>(object, "openings");
  state.legendaries = json::required<int64_t>(object, "legendaries");
  state.openingsSinceLegendary = json::required<int64_t>(object, "openingsSinceLegendary");
  state.milestoneOfferings = json::required<int64_t>(object, "milestoneOfferings");
  // An absent key stands for "no day yet", so a fresh state, which writes neither day, can be read
  // back.
  state.lastMorningDay = json::optional<int64_t>(object, "lastMorningDay");
  state.housewarmingGiven = json::required<bool>(object, "housewarmingGiven");
  state.earned = json::required<int64_t>(object, "earned");
  state.shopDay = json::optional<int64_t>(object, "shopDay");
  state.boughtToday = json::required<std::vector<std::string>>(object, "boughtToday");
  return state;
}

}  // namespace vessamire
