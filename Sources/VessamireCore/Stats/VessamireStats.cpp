/*
 * Computes the whole statistics page in one constructor pass. The ledger is read once for the
 * given zone, and today, the day strip, the seven-day sum, the streaks and the agent and project
 * shares are all derived from it, while lifetime totals come from the state itself. Comparing
 * those two sources shows how many milestones the ledger cannot place. The locked pieces come
 * last, each paired with an achievement that gives it and ordered by progress.
 */
#include "Stats/VessamireStats.h"

#include <algorithm>
#include <set>

#include "Achievements/MilestoneLedger.h"
#include "Foundation/Calendar.h"
#include "Foundation/Saturating.h"
#include "Foundation/StableOrder.h"
#include "Unlocks/UnlockEngine.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {

namespace milestone {
std::string_view noun(Milestone milestone, int64_t count) {
  const bool one = count == 1;
  switch (milestone) {
    case Milestone::codePushed: return one ? "push" : "pushes";
    case Milestone::pullRequestOpened: return one ? "pull request" : "pull requests";
    case Milestone::researchPerformed: return one ? "research session" : "research sessions";
  }
  return "";
}
}  // namespace milestone

std::string earnedDescription(const MilestoneCounts& counts) {
  std::string text;
  for (const Milestone kind : {Milestone::codePushed, Milestone::pullRequestOpened, Milestone::researchPerformed}) {
    const int64_t count = counts[kind];
    if (count < 1) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(count);
    text += ' ';
    text += milestone::noun(kind, count);
  }
  return text;
}

std::string VessamireStats::AgentShare::id() const {
  return agent ? std::string(rawValue(*agent)) : std::string(MilestoneLedger::noAgentKey);
}

namespace {

MilestoneCounts countsOf(const MilestoneLedger& ledger, const LocalDay& day) {
  // A day missing from the ledger counts as zero milestones, so callers can ask for any day
  // without checking first.
  const auto found = ledger.days.find(day.key());
  return found == ledger.days.end() ? MilestoneCounts::zero : found->second;
}

int64_t sumOfTotals(const std::map<std::string, MilestoneCounts, std::less<>>& table) {
  int64_t sum = 0;
  // Saturating addition keeps very large stored counts from overflowing the sum.
  for (const auto& [key, counts] : table) sum = saturating::add(sum, counts.total());
  return sum;
}

// The run of active days ending at `start`, walked back one day at a time.
int64_t runEndingAt(const std::set<LocalDay>& active, LocalDay start) {
  int64_t run = 0;
  for (LocalDay day = start; active.contains(day); ++run) {
    const LocalDay before = day.adding(-1);
    // Without this check a day that steps back to itself would stay in the set and the loop would
    // never end.
    if (before == day) return run + 1;  // a day the calendar cannot step from
    day = before;
  }
  return run;
}

// Relies on the set being sorted and free of duplicates, so one comparison with the previous day
// is enough. Active days 1, 2, 3 and 5 give runs of 1, 2, 3 and then 1 again, so the result is 3.
int64_t longestRun(const std::set<LocalDay>& active) {
  if (active.empty()) return 0;
  int64_t best = 1;
  int64_t run = 1;
  const LocalDay* previous = nullptr;
  for (const LocalDay& day : active) {
    if (previous) {
      run = previous->days(day) == 1 ? run + 1 : 1;
      best = std::max(best, run);
    }
    previous = &day;
  }
  return best;
}

// Takes the first achievement in engine order that lists the piece, even if several do. A
// condition that reports no progress gives fraction 0 and falls back to the achievement's hint.
VessamireStats::Upcoming upcomingOf(const Piece& piece, const VessamireState& state, const UnlockEngine& engine) {
  const auto& achievements = engine.achievements().achievements;
  const auto giver = std::find_if(achievements.begin(), achievements.end(), [&](const Achievement& achievement) {
    return std::find(achievement.pieceIDs.begin(), achievement.pieceIDs.end(), piece.id) != achievement.pieceIDs.end();
  });
  if (giver == achievements.end()) return {piece, std::nullopt, "Nothing brings it yet", 0, std::nullopt};
  const Achievement& achievement = *giver;
  const auto progress = achievement.condition.progress(state.stats, static_cast<int64_t>(state.achievements.size()));
  const double fraction = progress ? progress->fraction() : 0;
  // This comes before the other texts so that a secret achievement's title and hint stay out of
  // needs and remaining; the fraction is still passed on and affects the sorting.
  if (achievement.isSecret) return {piece, achievement, "???", fraction, "???"};
  if (progress) {
    return {piece, achievement, achievement.title + ", " + progress->description(), fraction, progress->remaining()};
  }
  return {piece, achievement, achievement.title + ": " + achievement.hint, fraction, achievement.hint};
}

}  // namespace

VessamireStats::VessamireStats(const VessamireState& state, const UnlockEngine& engine, Time now,
                               const Calendar& calendar, int64_t dayCount) {
  const TimeZone& zone = calendar.timeZone();
  const MilestoneLedger ledger = MilestoneLedger::current(state, zone);
  const LocalDay todayDay(now, zone);

  totals = state.progress();
  today = countsOf(ledger, todayDay);

  const int64_t count = std::max<int64_t>(dayCount, 1);
  // The cap limits only the memory reserved up front; a larger count still gets all its days as
  // the vector grows.
  days.reserve(static_cast<size_t>(std::min<int64_t>(count, 100000)));
  // Runs from the oldest day to today: a count of 3 gives offsets -2, -1 and 0.
  for (int64_t offset = -(count - 1); offset <= 0; ++offset) {
    const LocalDay day = todayDay.adding(offset);
    days.push_back(Day{day, countsOf(ledger, day), offset == 0});
  }
  // Sums its own seven days, today included, so the result does not depend on dayCount.
  for (int64_t offset = 0; offset >= -6; --offset) {
    lastSevenDays = lastSevenDays.adding(countsOf(ledger, todayDay.adding(offset)));
  }

  std::set<LocalDay> active;
  for (const auto& [key, counts] : ledger.days) {
    // Membership of the set alone makes a day active, so an entry with zero counts would wrongly
    // lengthen a streak.
    if (counts.isZero()) continue;
    if (const auto day = LocalDay::fromKey(key)) active.insert(*day);
  }
  if (!active.empty()) firstDay = *active.begin();
  streakIncludesToday = active.contains(todayDay);
  // A day without milestones so far does not break the streak: with yesterday and the day before
  // active and today empty, the walk starts at yesterday and gives 2.
  currentStreak = runEndingAt(active, streakIncludesToday ? todayDay : todayDay.adding(-1));
  longestStreak = longestRun(active);

  for (const auto& [key, counts] : ledger.agents) {
    if (!counts.isZero()) agents.push_back(AgentShare{enumFromRaw<AgentKind>(key), counts});
  }
  // The id decides between equal totals, because std::sort does not keep the order of equal
  // elements.
  std::sort(agents.begin(), agents.end(), [](const AgentShare& a, const AgentShare& b) {
    if (a.counts.total() != b.counts.total()) return a.counts.total() > b.counts.total();
    return a.id() < b.id();
  });
  for (const auto& [key, counts] : ledger.projects) {
    if (counts.isZero()) continue;
    projects.push_back(ProjectShare{key.empty() ? std::nullopt : std::optional<std::string>(key), counts});
  }
  std::sort(projects.begin(), projects.end(), [](const ProjectShare& a, const ProjectShare& b) {
    // Milestones without a project go last however many there are; totals are compared only when
    // both or neither have a name.
    if (a.name.has_value() != b.name.has_value()) return a.name.has_value();
    if (a.counts.total() != b.counts.total()) return a.counts.total() > b.counts.total();
    return a.id() < b.id();
  });

  // With 12 lifetime milestones and 9 in the ledger this is 3; a ledger holding more than the
  // totals gives 0.
  undatedMilestones = std::max<int64_t>(saturating::subtract(totals.total(), ledger.total()), 0);
  projectsSince = ledger.since;
  milestonesBeforeProjects = std::max<int64_t>(saturating::subtract(totals.total(), sumOfTotals(ledger.projects)), 0);

  const auto& pieces = engine.catalogue().pieces;
  cataloguePieces = static_cast<int64_t>(pieces.size());
  unlockedPieces = std::count_if(pieces.begin(), pieces.end(),
                                 [&](const Piece& piece) { return state.isUnlocked(piece.id); });

  for (const Piece& piece : engine.lockedPieces(state)) upcoming.push_back(upcomingOf(piece, state, engine));
  // The sort must be stable so that pieces with equal progress keep the order in which
  // lockedPieces returned them.
  stableSort(upcoming, [](const Upcoming& a, const Upcoming& b) { return a.fraction > b.fraction; });
}

}  // namespace vessamire
