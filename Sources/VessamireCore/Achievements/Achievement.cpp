/*
 * Reads achievement metrics and flags out of the activity counters and evaluates conditions
 * against them. `holds`, `progress` and `metric` walk the same condition tree, calling themselves
 * again for the parts of an `All`, and the first two reach the counters through
 * `achievementMetric::value`. The wording of a `Progress` comes from `describe`, which picks its
 * noun from a table ordered like the metric enumeration. Nothing here changes the counters; the
 * JSON coding at the end handles only the earned record and the pop-up size.
 */
#include "Achievements/Achievement.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Foundation/JsonCoding.h"
#include "Foundation/Saturating.h"
#include "Stats/Stats.h"

namespace vessamire {

namespace {

struct Nouns {
  std::string_view one;
  std::string_view other;
};

// Indexed by the metric's numeric value in `describe`, so the rows must keep the order of
// `AchievementMetric`; a metric inserted there needs its nouns at the same position here.
constexpr std::array<Nouns, 13> nouns = {{
    {"push", "pushes"},
    {"pull request", "pull requests"},
    {"research run", "research runs"},
    {"session", "sessions"},
    {"tool call", "tool calls"},
    {"agent", "agents"},
    {"project", "projects"},
    {"project in a day", "projects in a day"},
    {"active day", "active days"},
    {"day streak", "day streak"},
    {"session at once", "sessions at once"},
    {"minute of focus", "minutes of focus"},
    {"achievement", "achievements"},
}};

int64_t sizeOf(size_t count) {
  return count > static_cast<size_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(count);
}

// Whole minutes of a stretch in seconds, toward zero. A stretch read from a
// file may be anything: one that is not finite or whose minutes fall outside
// 64 bits counts no minutes rather than a clamped or undefined number.
int64_t wholeMinutes(double seconds) {
  // Truncation drops a started minute: 119 seconds count as 1, and 3600 as 60.
  const double minutes = std::trunc(seconds / 60);
  // The bounds are 2^63 and -2^63, both exact as doubles. The upper one is excluded because
  // INT64_MAX is 2^63 - 1, while the lower one is itself a valid int64_t. The test must come
  // before the cast, which is undefined for values out of range.
  if (!std::isfinite(minutes) || minutes >= 9223372036854775808.0 || minutes < -9223372036854775808.0) return 0;
  return static_cast<int64_t>(minutes);
}

}  // namespace

namespace achievementMetric {

int64_t value(AchievementMetric metric, const Stats& stats, int64_t earned) {
  switch (metric) {
    case AchievementMetric::pushes: return stats.pushes;
    case AchievementMetric::pullRequests: return stats.pullRequests;
    case AchievementMetric::researchRuns: return stats.researchRuns;
    case AchievementMetric::sessions: return stats.sessions;
    case AchievementMetric::toolCalls: return stats.toolCalls;
    case AchievementMetric::agentKinds: return sizeOf(stats.agentKinds.size());
    case AchievementMetric::projects: return sizeOf(stats.projects.size());
    case AchievementMetric::projectsInADay: return stats.mostProjectsInADay;
    case AchievementMetric::activeDays: return sizeOf(stats.activeDays.size());
    case AchievementMetric::streak: return stats.bestStreak;
    case AchievementMetric::sessionsAtOnce: return stats.peakWorkingSessions;
    case AchievementMetric::stretchMinutes: return wholeMinutes(stats.longestStretch);
    case AchievementMetric::achievements: return earned;
  }
  // Reached only when the metric holds a number that is none of the enumerators.
  return 0;
}

namespace {

// Every metric spelled out, so that each reads its field directly: the
// unlock engine asks for all of them after every activity.
template <size_t... Metric>
std::array<int64_t, sizeof...(Metric)> valuesOf(const Stats& stats, int64_t earned, std::index_sequence<Metric...>) {
  // Casting the indices works because the enumerators run from 0 without gaps; the result can
  // therefore be indexed by a metric's numeric value.
  return {value(static_cast<AchievementMetric>(Metric), stats, earned)...};
}

}  // namespace

std::array<int64_t, EnumNames<AchievementMetric>::names.size()> values(const Stats& stats, int64_t earned) {
  return valuesOf(stats, earned, std::make_index_sequence<EnumNames<AchievementMetric>::names.size()>{});
}

// Only a count of exactly 1 takes the singular, so 0 gives "0 pushes".
std::string describe(AchievementMetric metric, int64_t count) {
  const Nouns& noun = nouns[static_cast<size_t>(metric)];
  return std::to_string(count) + " " + std::string(count == 1 ? noun.one : noun.other);
}

}  // namespace achievementMetric

namespace achievementFlag {

bool isSet(AchievementFlag flag, const Stats& stats) {
  switch (flag) {
    case AchievementFlag::lateNight: return stats.workedLateAtNight;
    case AchievementFlag::earlyMorning: return stats.workedEarlyMorning;
    case AchievementFlag::weekend: return stats.workedOnWeekend;
  }
  return false;
}

}  // namespace achievementFlag

double Achievement::Progress::fraction() const {
  // The floor of 1 avoids dividing by zero when the target is 0 or below.
  return static_cast<double>(current) / static_cast<double>(std::max<int64_t>(target, 1));
}

std::string Achievement::Progress::description() const {
  return std::to_string(current) + " of " + achievementMetric::describe(metric, target);
}

std::string Achievement::Progress::remaining() const {
  // Subtracting a negative `current` from a large target could overflow, hence the saturating
  // call; a goal already passed leaves 0.
  const int64_t left = std::max<int64_t>(saturating::subtract(target, current), 0);
  std::string text = achievementMetric::describe(metric, left);
  // The first space is the one `describe` puts after the number, so "2 pull requests" becomes "2
  // more pull requests" with the later space untouched.
  const size_t space = text.find(' ');
  return text.replace(space, 1, " more ");
}

// An `All` stops at its first unmet part and holds when it has no parts.
bool Achievement::Condition::holds(const Stats& stats, int64_t earned) const {
  struct Visitor {
    const Stats& stats;
    int64_t earned;
    bool operator()(const AtLeast& c) const { return achievementMetric::value(c.metric, stats, earned) >= c.target; }
    bool operator()(const IsSet& c) const { return achievementFlag::isSet(c.flag, stats); }
    bool operator()(const All& c) const {
      return std::all_of(c.conditions.begin(), c.conditions.end(),
                         [&](const Condition& part) { return part.holds(stats, earned); });
    }
    bool operator()(const Always&) const { return true; }
  };
  return std::visit(Visitor{stats, earned}, value);
}

std::optional<Achievement::Progress> Achievement::Condition::progress(const Stats& stats, int64_t earned) const {
  struct Visitor {
    const Stats& stats;
    int64_t earned;
    std::optional<Progress> operator()(const AtLeast& c) const {
      // Capped at the target, so 14 pushes toward 10 read as 10 of 10. A met goal still returns a
      // progress here; it is the `All` case that filters those out.
      const int64_t current = std::min(achievementMetric::value(c.metric, stats, earned), c.target);
      return Progress{c.metric, current, c.target};
    }
    std::optional<Progress> operator()(const IsSet&) const { return std::nullopt; }
    std::optional<Progress> operator()(const All& c) const {
      std::optional<Progress> least;
      for (const Condition& part : c.conditions) {
        const auto progress = part.progress(stats, earned);
        // Flags have no progress and met parts have nothing left to show, so neither can stand for
        // the whole condition.
        if (!progress || progress->current >= progress->target) continue;
        // Parts are compared by fraction, not by what is left: 6 of 12 achievements is 0.5 and 1
        // of 3 days about 0.33, so the days are returned. The strict comparison keeps the earlier
        // part on a tie.
        if (!least || progress->fraction() < least->fraction()) least = progress;
      }
      return least;
    }
    std::optional<Progress> operator()(const Always&) const { return std::nullopt; }
  };
  return std::visit(Visitor{stats, earned}, value);
}

std::optional<Achievement::Metric> Achievement::Condition::metric() const {
  if (const auto* atLeast = std::get_if<AtLeast>(&value)) return atLeast->metric;
  if (const auto* all = std::get_if<All>(&value)) {
    for (const Condition& part : all->conditions) {
      // Recursion lets a nested `All` answer before the parts that follow it, and parts without a
      // metric are passed over.
      if (const auto found = part.metric()) return found;
    }
  }
  return std::nullopt;
}

Json JsonCoding<EarnedAchievement>::encode(const EarnedAchievement& value) {
  Json object = Json::object();
  json::put(object, "id", value.id);
  json::put(object, "earnedAt", value.earnedAt);
  json::put(object, "detail", value.detail);
  json::put(object, "whileYouWereAway", value.whileYouWereAway);
  return object;
}

// Each key is read with `required`, so a record lacking one is not filled in with the struct's
// defaults.
EarnedAchievement JsonCoding<EarnedAchievement>::decode(const Json& value) {
  EarnedAchievement earned;
  earned.id = json::required<std::string>(value, "id");
  earned.earnedAt = json::required<double>(value, "earnedAt");
  earned.detail = json::required<std::string>(value, "detail");
  earned.whileYouWereAway = json::required<bool>(value, "whileYouWereAway");
  return earned;
}

Json JsonCoding<AchievementSize>::encode(AchievementSize value) { return static_cast<int64_t>(value); }

AchievementSize JsonCoding<AchievementSize>::decode(const Json& value) {
  const int64_t raw = JsonCoding<int64_t>::decode(value);
  // Checked before the cast, which would otherwise produce a size that matches no enumerator. The
  // bound 3 is `legendary` and has to move if a size is added.
  if (raw < 0 || raw > 3) json::fail(DecodeError::Kind::dataCorrupted, "Cannot initialize AchievementSize from invalid Int value " + std::to_string(raw));
  return static_cast<AchievementSize>(raw);
}

}  // namespace vessamire
