// How many of each milestone (pushes, pull requests, research runs): the
// currency of the milestone ledger, the statistics page and the away tally.
// Only counts of 1 or more are held, so a missing milestone and a zero count
// are the same thing and two equal tallies compare equal.
//
// Counts may come from a file and hold any 64-bit value: every sum and
// difference here saturates at the int64 limits instead of overflowing.
//
//   MilestoneCounts counts(3, 0, 1);
//   counts.remainingDescription();   // "3 more pushes, 1 research session"
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "Foundation/Json.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

class MilestoneCounts {
 public:
  constexpr MilestoneCounts() = default;
  // Keeps the entries of 1 or more.
  explicit MilestoneCounts(const std::map<Milestone, int64_t>& counts);
  MilestoneCounts(int64_t codePushed, int64_t pullRequestOpened, int64_t researchPerformed);

  // The counts with no milestone at all.
  static const MilestoneCounts zero;

  // The count of a milestone; 0 when it has none.
  int64_t operator[](Milestone milestone) const { return values_[index(milestone)]; }
  // A count of 1 or more is stored; 0 or less removes the milestone.
  void set(Milestone milestone, int64_t count);
  // One more of the milestone (saturating).
  void addOne(Milestone milestone);

  // The held entries, each 1 or more.
  std::map<Milestone, int64_t> counts() const;
  // The sum of all counts (saturating).
  int64_t total() const;
  bool isZero() const { return values_ == std::array<int64_t, 3>{}; }
  // Whether each of the three counts is at least the other's.
  bool covers(const MilestoneCounts& other) const;
  // Per milestone, the target's count minus this one, floored at 0.
  MilestoneCounts shortfall(const MilestoneCounts& target) const;
  // Per milestone, the sum of both counts.
  MilestoneCounts adding(const MilestoneCounts& other) const;
  // What is still missing, e.g. "3 more pushes, 1 research session"; empty
  // for zero counts.
  std::string remainingDescription() const;

  friend bool operator==(const MilestoneCounts&, const MilestoneCounts&) = default;

 private:
  static constexpr size_t index(Milestone milestone) { return static_cast<size_t>(milestone); }
  // Indexed by Milestone; 0 means no entry, never negative.
  std::array<int64_t, 3> values_{};
};

inline const MilestoneCounts MilestoneCounts::zero{};

// JSON: {"codePushed", "pullRequestOpened", "researchPerformed"}, all three
// always written (0 for no entry). Reading takes an object of texts to
// integers, picks those three keys (a missing one is 0, other keys are
// ignored) and keeps the values of 1 or more.
template <>
struct JsonCoding<MilestoneCounts> {
  static Json encode(const MilestoneCounts& value);
  static MilestoneCounts decode(const Json& value);
};

}  // namespace vessamire
