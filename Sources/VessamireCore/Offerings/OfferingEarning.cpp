// Earning offerings and pouring agent minutes into them.
#include <algorithm>
#include <cmath>

#include "Achievements/Achievement.h"
#include "Foundation/FloorDivision.h"
#include "Foundation/Saturating.h"
#include "Offerings/OfferingEngine.h"
#include "Sessions/AgentActivity.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {

namespace {

// The slot of the filling offering: the earliest earned among those not
// ready, then the smaller id (byte order), then the earlier slot.
std::optional<size_t> fillingSlot(const OfferingState& state) {
  std::optional<size_t> best;
  for (size_t i = 0; i < state.slots.size(); ++i) {
    const auto& slot = state.slots[i];
    if (!slot || slot->isReady()) continue;
    const Offering& chosen = *state.slots[best.value_or(i)];
    if (!best || slot->earnedAt < chosen.earnedAt || (slot->earnedAt == chosen.earnedAt && slot->id < chosen.id)) {
      best = i;
    }
  }
  return best;
}

// Pours minutes (and the bank) into the filling offerings, oldest first;
// what no offering takes waits in the bank, up to its limit. The filling
// offering is fed in its own slot, not looked up again by id: a state file
// may hold two offerings with one id, and feeding the ready one of them
// would take nothing and never end.
void feed(double minutes, OfferingState& state) {
  double left = minutes + state.bankedMinutes;
  while (left > 0) {
    const auto index = fillingSlot(state);
    if (!index) break;
    Offering& offering = *state.slots[*index];
    const double remaining = offering.agentMinutesNeeded - offering.agentMinutesDone;
    const double step = std::min(remaining, left);
    if (!(step > 0)) break;
    offering.agentMinutesDone += step;
    // Rounding may leave the sum a hair short of what is needed; the whole
    // remainder was given, so the offering is full.
    if (step == remaining) offering.agentMinutesDone = std::max(offering.agentMinutesDone, offering.agentMinutesNeeded);
    left -= step;
  }
  state.bankedMinutes = std::isnan(left) ? 0 : std::min(left, OfferingEngine::bankLimit);
}

bool hasFreeSlot(const OfferingState& state) {
  return std::any_of(state.slots.begin(), state.slots.end(), [](const auto& slot) { return !slot.has_value(); });
}

int64_t saturatingProduct(uint64_t count, int64_t each) {
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (each != 0 && count > limit / static_cast<uint64_t>(each)) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(count * static_cast<uint64_t>(each));
}

}  // namespace

std::optional<Offering::Kind> OfferingEngine::kind(const Achievement& achievement) {
  if (achievement.id == "moving-in") return std::nullopt;
  if (achievement.id == "first-light") return Offering::Kind::paper;
  switch (achievement.size) {
    case Achievement::Size::small: return Offering::Kind::paper;
    case Achievement::Size::medium: return Offering::Kind::wooden;
    case Achievement::Size::big: return achievement.isFirst ? Offering::Kind::silver : Offering::Kind::gold;
    case Achievement::Size::legendary: return Offering::Kind::moonlit;
  }
  return std::nullopt;
}

std::optional<Offering> OfferingEngine::opening(const OfferingState& state) {
  const auto index = fillingSlot(state);
  if (!index) return std::nullopt;
  return state.slots[*index];
}

std::vector<Offering> OfferingEngine::apply(const AgentActivity& activity, const std::vector<Achievement>& earned,
                                            VessamireState& state, Time now) {
  // A clock far ahead would carry the meter's `through` with it for good;
  // such an activity counts no minutes (NaN fails the test and the meter
  // itself ignores it).
  if (!(activity.timestamp > now + futureTolerance)) feed(state.offerings.agentMinutes.apply(activity), state.offerings);
  return give(earned, activity.timestamp, state);
}

void OfferingEngine::advance(Time time, OfferingState& state) { feed(state.agentMinutes.advance(time), state); }

std::optional<Offering> OfferingEngine::earn(Offering::Kind kind, std::optional<std::string> title,
                                             std::optional<std::string> id, bool readyAtOnce, Time time,
                                             OfferingState& state) {
  const OfferingDrop offeringDrop = drop(kind);
  auto slot = std::find_if(state.slots.begin(), state.slots.end(), [](const auto& held) { return !held; });
  if (slot == state.slots.end()) {
    state.petals = saturating::add(state.petals, offeringDrop.petals.lower);
    return std::nullopt;
  }
  state.earned = saturating::add(state.earned, 1);
  Offering offering{id ? std::move(*id) : "offering-" + std::to_string(state.earned),
                    kind,
                    title ? std::move(*title) : std::string(Offering::name(kind)) + " Offering",
                    time,
                    readyAtOnce ? 0 : offeringDrop.agentMinutes,
                    0};
  *slot = offering;
  feed(0, state);
  return offering;
}

std::vector<Offering> OfferingEngine::give(const std::vector<Achievement>& achievements, Time time,
                                           VessamireState& state) {
  std::vector<Offering> given;
  OfferingState& offerings = state.offerings;
  for (const Achievement& achievement : achievements) {
    if (const auto earnedKind = kind(achievement)) {
      if (auto offering = earn(*earnedKind, std::nullopt, std::nullopt, false, time, offerings)) {
        given.push_back(std::move(*offering));
      }
    }
  }
  const int64_t due = state.progress().total() / milestonesPerOffering;
  while (offerings.milestoneOfferings < due && hasFreeSlot(offerings)) {
    const int64_t n = ++offerings.milestoneOfferings;
    const Offering::Kind milestoneKind = n % 5 == 0 ? Offering::Kind::jade : Offering::Kind::wooden;
    if (auto offering = earn(milestoneKind, std::nullopt, std::nullopt, false, time, offerings)) {
      given.push_back(std::move(*offering));
    }
  }
  if (offerings.milestoneOfferings < due) {
    // Every slot is full: each offering still due would only pay its lowest
    // petal count, so pay them all at once instead of one by one (a total
    // read from a file may be in the billions).
    const int64_t from = offerings.milestoneOfferings;
    const uint64_t count = static_cast<uint64_t>(due) - static_cast<uint64_t>(from);
    const uint64_t jades = static_cast<uint64_t>(floorDivide(due, 5)) - static_cast<uint64_t>(floorDivide(from, 5));
    const int64_t jadePetals = drop(Offering::Kind::jade).petals.lower;
    const int64_t woodenPetals = drop(Offering::Kind::wooden).petals.lower;
    offerings.petals = saturating::add(offerings.petals, saturatingProduct(jades, jadePetals));
    offerings.petals = saturating::add(offerings.petals, saturatingProduct(count - jades, woodenPetals));
    offerings.milestoneOfferings = due;
  }
  return given;
}

std::optional<Offering> OfferingEngine::housewarming(Time time, OfferingState& state) {
  if (state.housewarmingGiven) return std::nullopt;
  state.housewarmingGiven = true;
  return earn(Offering::Kind::gold, std::string(Offering::housewarmingTitle), std::string(Offering::housewarmingID),
              true, time, state);
}

void OfferingEngine::fillProgress(OfferingState& state) {
  for (auto& slot : state.slots) {
    if (slot) slot->agentMinutesDone = slot->agentMinutesNeeded;
  }
}

}  // namespace vessamire
