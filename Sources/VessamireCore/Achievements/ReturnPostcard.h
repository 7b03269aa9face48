// The welcome-back postcard: what the agents achieved while the user was
// away. `AwayTally` is the running tally the app fills and keeps (with its
// JSON); `ReturnPostcard::make` decides whether a postcard is due after an
// absence, and the postcard words its lines.
//
//   if (auto card = ReturnPostcard::make(tally, lastVisit, now)) show(card->summary());
//   // "1 push · 3 research sessions · Lamp unlocked · 2 achievements earned"
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Unlocks/MilestoneCounts.h"

namespace vessamire {

struct AwayTally {
  MilestoneCounts counts;            // milestones earned while away
  std::vector<std::string> pieces;   // display names of pieces unlocked, in the order added
  std::vector<std::string> badges;   // titles of achievements earned, in the order added

  // One more of the milestone (saturating).
  void add(Milestone milestone) { counts.addOne(milestone); }
  bool isEmpty() const { return counts.isZero() && pieces.empty() && badges.empty(); }

  friend bool operator==(const AwayTally&, const AwayTally&) = default;
};

// JSON: {"counts", "pieces", "badges"}, all three written and all three
// required; "counts" in the milestone counts' form.
template <>
struct JsonCoding<AwayTally> {
  static Json encode(const AwayTally& value);
  static AwayTally decode(const Json& value);
};

struct ReturnPostcard {
  // The shortest absence that earns a postcard, in seconds.
  static constexpr double minimumAway = 1800;

  Time since = 0;  // the last visit, from which the tally ran
  AwayTally tally;

  // A postcard when there was a last visit at least `minimumAway` before
  // `now` and the tally holds something; none otherwise (also when the
  // absence cannot be measured: an instant that is not finite).
  static std::optional<ReturnPostcard> make(const AwayTally& tally, std::optional<Time> lastVisit, Time now);

  // One line per milestone held (pushes, pull requests, research sessions),
  // then the pieces, then the badges: "3 pushes", "Desk and 2 more unlocked",
  // "Night Owl earned".
  std::vector<std::string> items() const;
  // The items joined by " · "; empty when there are none.
  std::string summary() const;

  friend bool operator==(const ReturnPostcard&, const ReturnPostcard&) = default;
};

}  // namespace vessamire
