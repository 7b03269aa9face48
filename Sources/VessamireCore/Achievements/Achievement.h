// An achievement of the game layer: a named goal with a condition over the
// activity counters, the size of its pop-up and the furniture pieces it
// gives. Achievements are built in code (see AchievementCatalogue) and never
// stored; what is stored once one is earned is an `EarnedAchievement`.
//
//   const Achievement::Condition steady = Achievement::Condition::atLeast(10, Achievement::Metric::pushes);
//   if (auto progress = steady.progress(stats, earned)) progress->remaining();  // "7 more pushes"
//
// Every operation is total: counters read from a file may hold any 64-bit
// value or a stretch that is not finite, and nothing here overflows for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"
#include "Foundation/Time.h"

namespace vessamire {

struct Stats;

// How loudly a pop-up is shown, ordered by raw value 0 to 3.
// Its JSON form is the number, not a name.
enum class AchievementSize { small = 0, medium = 1, big = 2, legendary = 3 };

// The measures a condition can ask for.
enum class AchievementMetric {
  pushes,
  pullRequests,
  researchRuns,
  sessions,
  toolCalls,
  agentKinds,
  projects,
  projectsInADay,
  activeDays,
  streak,
  sessionsAtOnce,
  stretchMinutes,
  achievements,
};
template <>
struct EnumNames<AchievementMetric> {
  static constexpr std::array<std::string_view, 13> names = {
      "pushes",   "pullRequests",   "researchRuns", "sessions", "toolCalls",      "agentKinds",     "projects",
      "projectsInADay", "activeDays", "streak",     "sessionsAtOnce", "stretchMinutes", "achievements"};
};

enum class AchievementFlag { lateNight, earlyMorning, weekend };
template <>
struct EnumNames<AchievementFlag> {
  static constexpr std::array<std::string_view, 3> names = {"lateNight", "earlyMorning", "weekend"};
};

namespace achievementMetric {
// The metric's value in the counters; `earned` is the number of achievements
// already earned. The stretch counts whole minutes, and a stretch that is not
// finite or whose minutes do not fit 64 bits counts 0.
int64_t value(AchievementMetric metric, const Stats& stats, int64_t earned);
// Every metric's value, in the enumeration's order.
std::array<int64_t, EnumNames<AchievementMetric>::names.size()> values(const Stats& stats, int64_t earned);
// The count and the noun: "1 push", "0 pushes", "4 day streak".
std::string describe(AchievementMetric metric, int64_t count);
}  // namespace achievementMetric

namespace achievementFlag {
// Whether the counters have the flag set.
bool isSet(AchievementFlag flag, const Stats& stats);
}  // namespace achievementFlag

struct Achievement {
  using Metric = AchievementMetric;
  using Flag = AchievementFlag;
  using Size = AchievementSize;

  // How far an unfinished goal has come; `current` never exceeds `target`
  // when made by `Condition::progress`.
  struct Progress {
    Metric metric = Metric::pushes;
    int64_t current = 0;
    int64_t target = 0;

    // current ÷ max(target, 1).
    double fraction() const;
    // "3 of 10 pushes".
    std::string description() const;
    // "7 more pushes"; the difference saturates and is never below 0.
    std::string remaining() const;
    friend bool operator==(const Progress&, const Progress&) = default;
  };

  // When an achievement is earned: a recursive tagged variant, compared
  // structurally.
  struct Condition {
    struct AtLeast {
      int64_t target = 0;
      Metric metric = Metric::pushes;
      friend bool operator==(const AtLeast&, const AtLeast&) = default;
    };
    struct IsSet {
      Flag flag = Flag::lateNight;
      friend bool operator==(const IsSet&, const IsSet&) = default;
    };
    struct All {
      std::vector<Condition> conditions;
      friend bool operator==(const All&, const All&) = default;
    };
    struct Always {
      friend bool operator==(const Always&, const Always&) = default;
    };
    using Case = std::variant<AtLeast, IsSet, All, Always>;
    Case value = Always{};

    static Condition atLeast(int64_t target, Metric metric) { return {AtLeast{target, metric}}; }
    static Condition flag(Flag flag) { return {IsSet{flag}}; }
    static Condition all(std::vector<Condition> conditions) { return {All{std::move(conditions)}}; }
    static Condition always() { return {Always{}}; }

    bool holds(const Stats& stats, int64_t earned) const;
    // The least advanced unmet measurable part; none for flags, `always`
    // and conditions whose measurable parts are all met.
    std::optional<Progress> progress(const Stats& stats, int64_t earned) const;
    // The first metric named, depth first; none for flags and `always`.
    std::optional<Metric> metric() const;

    friend bool operator==(const Condition&, const Condition&) = default;
  };

  std::string id;
  std::string title;
  std::string hint;
  std::string detail;
  bool isSecret = false;
  bool isFirst = false;
  Size size = Size::small;
  std::vector<std::string> pieceIDs;
  Condition condition;

  friend bool operator==(const Achievement&, const Achievement&) = default;
};

// The stored record of an earned achievement.
struct EarnedAchievement {
  std::string id;
  Time earnedAt = 0;
  std::string detail;
  bool whileYouWereAway = false;  // earned on work done before the game layer was installed

  friend bool operator==(const EarnedAchievement&, const EarnedAchievement&) = default;
};

// JSON: {"id", "earnedAt", "detail", "whileYouWereAway"}, all four written and
// all four required; the instant in seconds since 2001.
template <>
struct JsonCoding<EarnedAchievement> {
  static Json encode(const EarnedAchievement& value);
  static EarnedAchievement decode(const Json& value);
};

// JSON: the raw value, a number 0 to 3; any other number does not read.
template <>
struct JsonCoding<AchievementSize> {
  static Json encode(AchievementSize value);
  static AchievementSize decode(const Json& value);
};

}  // namespace vessamire
