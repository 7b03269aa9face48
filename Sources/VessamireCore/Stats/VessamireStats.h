// The statistics page of the game layer, built whole from the game state,
// the unlock engine, the present time and the user's calendar: lifetime
// milestone totals, today and the last seven days, a strip of recent days,
// the current and longest streak of days with milestones, the shares of each
// agent and project, what predates the ledger, and the locked pieces with
// what earning each still takes. A value; it reads no clock.
//
//   const VessamireStats page(state, engine, now, calendar);
//   page.currentStreak;  page.upcoming.front().needs;
//
// Days are walked as `LocalDay`s (noon UTC steps), so a daylight-saving
// change never adds or loses one. Differences never go below 0, ledger keys
// that are no day are left out of the streaks, and nothing fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Achievements/Achievement.h"
#include "Achievements/LocalDay.h"
#include "Foundation/Time.h"
#include "Sessions/AgentKind.h"
#include "Unlocks/MilestoneCounts.h"
#include "Unlocks/Piece.h"

namespace vessamire {

class Calendar;
class UnlockEngine;
struct VessamireState;

namespace milestone {
// "push" / "pushes", "pull request(s)", "research session(s)": singular for
// exactly 1.
std::string_view noun(Milestone milestone, int64_t count);
}  // namespace milestone

// "3 pushes, 1 research session": the counts of 1 or more, pushes first;
// empty for zero counts.
std::string earnedDescription(const MilestoneCounts& counts);

struct VessamireStats {
  static constexpr int64_t defaultDayCount = 28;

  struct Day {
    LocalDay day;
    MilestoneCounts counts;
    bool isToday = false;
    std::string id() const { return day.key(); }
    friend bool operator==(const Day&, const Day&) = default;
  };

  struct AgentShare {
    std::optional<AgentKind> agent;  // none for milestones of no known agent
    MilestoneCounts counts;
    // The agent's raw value, or "none".
    std::string id() const;
    friend bool operator==(const AgentShare&, const AgentShare&) = default;
  };

  struct ProjectShare {
    std::optional<std::string> name;  // none for milestones without a project
    MilestoneCounts counts;
    std::string id() const { return name.value_or(""); }
    friend bool operator==(const ProjectShare&, const ProjectShare&) = default;
  };

  struct Upcoming {
    Piece piece;
    std::optional<Achievement> achievement;  // the one that gives the piece
    std::string needs;                       // what earning it takes
    double fraction = 0;                     // 0 to 1
    std::optional<std::string> remaining;    // what is still missing
    const std::string& id() const { return piece.id; }
    friend bool operator==(const Upcoming&, const Upcoming&) = default;
  };

  MilestoneCounts totals;
  MilestoneCounts today;
  MilestoneCounts lastSevenDays;
  std::vector<Day> days;  // oldest first, the last one today
  int64_t currentStreak = 0;
  bool streakIncludesToday = false;
  int64_t longestStreak = 0;
  std::vector<AgentShare> agents;      // most milestones first, then by id
  std::vector<ProjectShare> projects;  // named first, most milestones first, then by name
  std::optional<LocalDay> firstDay;
  int64_t undatedMilestones = 0;
  std::optional<Time> projectsSince;
  int64_t milestonesBeforeProjects = 0;
  int64_t unlockedPieces = 0;
  int64_t cataloguePieces = 0;
  std::vector<Upcoming> upcoming;  // most advanced first, catalogue order on ties

  // A day count below 1 gives the one day today.
  VessamireStats(const VessamireState& state, const UnlockEngine& engine, Time now, const Calendar& calendar,
                 int64_t dayCount = defaultDayCount);

  friend bool operator==(const VessamireStats&, const VessamireStats&) = default;
};

}  // namespace vessamire
