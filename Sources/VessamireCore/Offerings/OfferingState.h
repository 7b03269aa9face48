// Everything the offering economy remembers, in one value kept in the game
// state: the four slots, the petal purse, the owned and equipped
// collectibles, the agent-minutes meter with its bank, the two generators,
// the counters behind the legendary guarantee and the once-a-day and
// once-ever markers. Changed only by the offering engine.
//
// A default-made state is the fresh state of seed 0, no start time and no
// milestones: `OfferingState(0, std::nullopt, 0)`.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Offerings/AgentMinutes.h"
#include "Offerings/Offering.h"
#include "Offerings/SeededRandom.h"

namespace vessamire {

struct OfferingState {
  static constexpr size_t slotCount = 4;
  // The shop's generator starts from the seed XOR the bytes of "SHOP".
  static constexpr uint64_t shopSalt = 0x53484F50;

  std::vector<std::optional<Offering>> slots = std::vector<std::optional<Offering>>(slotCount);
  int64_t petals = 0;
  std::vector<std::string> collection;                        // owned ids, in the order gained
  std::map<std::string, std::string, std::less<>> equipped;   // target to collectible id
  AgentMinutes agentMinutes;
  double bankedMinutes = 0;  // minutes earned while nothing was filling
  SeededRandom random;       // draws offering contents
  SeededRandom shopSeed{shopSalt};  // base of the daily shop; never advanced
  int64_t openings = 0;
  int64_t legendaries = 0;             // openings that yielded a legendary
  int64_t openingsSinceLegendary = 0;
  int64_t milestoneOfferings = 0;      // milestone offerings accounted for
  std::optional<int64_t> lastMorningDay;  // day number of the last morning offering
  bool housewarmingGiven = false;
  int64_t earned = 0;                  // offerings placed so far; numbers "offering-<n>"
  std::optional<int64_t> shopDay;      // the day `boughtToday` belongs to
  std::vector<std::string> boughtToday;

  OfferingState() = default;
  // A fresh state: `random` from the seed, `shopSeed` from the seed XOR
  // `shopSalt`, the meter counting from `countingFrom`, and milestones
  // counted before it accounted for (milestones / 10, truncated).
  OfferingState(uint64_t seed, std::optional<Time> countingFrom, int64_t milestones);

  // The offerings of the non-empty slots, in slot order.
  std::vector<Offering> offerings() const;
  bool owns(std::string_view collectibleID) const;

  friend bool operator==(const OfferingState&, const OfferingState&) = default;
};

// JSON: every field by name; "slots" an array of offerings and nulls (its
// length taken as read), "random" and "shopSeed" decimal strings,
// "lastMorningDay" and "shopDay" left out when none. Every other key is
// required, and a missing key or a wrong type fails the whole state.
template <>
struct JsonCoding<OfferingState> {
  static Json encode(const OfferingState& value);
  static OfferingState decode(const Json& value);
};

}  // namespace vessamire
