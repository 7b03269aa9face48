// An offering: a small sealed gift earned by agent work that fills with
// agent minutes and, once opened, yields petals and collectibles. A plain
// value; only `agentMinutesDone` changes after creation (the offering
// engine feeds it).
//
// Ids: "offering-<n>" for one earned by work, "housewarming" for the
// housewarming offering, "morning-<day number>" for a morning offering.
#pragma once

#include <string>
#include <string_view>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"
#include "Foundation/Time.h"

namespace vessamire {

struct Offering {
  // The offering's grade, which decides its drop; raw values are the case names.
  enum class Kind { paper, wooden, silver, gold, jade, moonlit };

  static constexpr std::string_view housewarmingID = "housewarming";
  static constexpr std::string_view housewarmingTitle = "Housewarming Offering";
  static constexpr std::string_view morningTitle = "Morning Offering";

  std::string id;
  Kind kind = Kind::paper;
  std::string title;  // for one earned by work: the kind's name and " Offering"
  Time earnedAt = 0;
  double agentMinutesNeeded = 0;  // 0: ready at once
  double agentMinutesDone = 0;

  // "Paper", "Wooden", "Silver", "Gold", "Jade", "Moonlit".
  static std::string_view name(Kind kind);

  bool isReady() const { return agentMinutesDone >= agentMinutesNeeded; }
  // 1 when nothing is needed; else done / needed, capped at 1 (no lower clamp).
  double progress() const;
  bool isHousewarming() const { return id == housewarmingID; }

  friend bool operator==(const Offering&, const Offering&) = default;
};

template <>
struct EnumNames<Offering::Kind> {
  static constexpr std::array<std::string_view, 6> names = {"paper", "wooden", "silver", "gold", "jade", "moonlit"};
};

// JSON: {"id", "kind" (raw value), "title", "earnedAt" (seconds since 2001),
// "agentMinutesNeeded", "agentMinutesDone"}; all six written and required.
template <>
struct JsonCoding<Offering> {
  static Json encode(const Offering& value);
  static Offering decode(const Json& value);
};

}  // namespace vessamire
