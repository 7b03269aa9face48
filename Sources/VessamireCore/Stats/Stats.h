// The game layer's lifetime counters of what the agents did: sessions,
// prompts, tool uses and milestones, the agents and projects seen, the active
// days and their best streak, the longest stretch of work, the most sessions
// working at once, the most projects in a day and the late, early and weekend
// flags. A plain value kept in the game state; the unlock engine feeds it
// every activity, in delivery order, and may deliver one twice: a small
// per-session `Track` recognises repeats and is forgotten after a quiet day.
//
//   Stats stats;
//   if (stats.apply(activity, calendar)) award(stats.session(activity.sessionID));
//
// Every day, hour and weekend is read in the calendar handed in. Counts read
// from a file may hold any 64-bit value; adding one saturates. Activities
// without a finite timestamp are ignored.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/DerivedValue.h"
#include "Foundation/Json.h"
#include "Foundation/LastFound.h"
#include "Foundation/StringKeyed.h"
#include "Foundation/Time.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

struct AgentActivity;
class Calendar;

struct Stats {
  struct Rules {
    double researchRunGap;  // research within this of the last one is the same run
    double stretchGap;      // work within this of the last work continues a stretch
    double workingTimeout;  // work older than this no longer counts as working at once
    double sessionMemory;   // tracks quiet for longer than this are forgotten
    static const Rules standard;
  };

  // What is remembered of one session, to recognise activities already taken in.
  struct Track {
    std::optional<AgentKind> kind;
    std::optional<std::string> project;
    Time through = TimeBase::distantPast;  // latest activity taken in
    std::set<std::string> idsAtThrough;    // ids taken in at exactly `through`
    bool isWorking = false;
    std::optional<Time> lastWork;
    std::optional<Time> stretchStart;
    std::optional<Time> lastResearch;
    // The round of `notedProjects` in which `project` was last noted among
    // the day's projects; equality and JSON ignore it.
    DerivedValue<uint64_t> notedIn;

    friend bool operator==(const Track&, const Track&) = default;
  };

  struct SessionInfo {
    std::optional<AgentKind> kind;
    std::optional<std::string> project;
    friend bool operator==(const SessionInfo&, const SessionInfo&) = default;
  };

  struct Streaks {
    int64_t current = 0;
    int64_t best = 0;
    friend bool operator==(const Streaks&, const Streaks&) = default;
  };

  int64_t pushes = 0;
  int64_t pullRequests = 0;
  int64_t researchRuns = 0;
  int64_t sessions = 0;
  int64_t prompts = 0;
  int64_t toolCalls = 0;
  std::set<AgentKind> agentKinds;
  std::set<std::string> projects;
  std::set<int64_t> activeDays;  // day numbers: year × 10000 + month × 100 + day
  int64_t bestStreak = 0;
  int64_t peakWorkingSessions = 0;
  double longestStretch = 0;  // seconds
  int64_t mostProjectsInADay = 0;
  bool workedLateAtNight = false;   // a prompt or tool use before 05:00
  bool workedEarlyMorning = false;  // … in hour 5 or 6
  bool workedOnWeekend = false;     // … on a weekend day
  // Bookkeeping changed only by `apply`: the latest day whose projects are
  // collected, those projects, and the tracks by session id.
  std::optional<int64_t> day;
  std::set<std::string> dayProjects;
  SessionKeyedMap<Track> tracks;

  // Derived from `tracks`, so that an activity costs no walk over every
  // session of the last day: a time no track's `through` is earlier than,
  // and the `lastWork` of every working track, ascending. Built at the first
  // activity after the tracks were read or copied in whole; `apply` keeps it
  // in step. Not part of the value: equality and JSON ignore it.
  struct TrackIndex {
    bool built = false;
    Time earliestThrough = 0;
    std::vector<Time> working;
  };
  DerivedValue<TrackIndex> trackIndex;
  // A round of noting the day's projects, and how many `dayProjects` held
  // when work last noted one: while it holds as many, the project of a track
  // noted in this round (`Track::notedIn`) is among them, and the next work
  // of the sessions working at once, of many projects, needs no look. A new
  // day, or `dayProjects` changed elsewhere, starts a round of its own,
  // numbered apart from every other (none is 0). Equality and JSON ignore it.
  struct NotedProjects {
    uint64_t round = 0;
    size_t count = 0;
  };
  DerivedValue<NotedProjects> notedProjects;
  // The tracks the last activities went to: the sessions working at once
  // interleave theirs. Copies and equality ignore them.
  LastFound<SessionKeyedMap<Track>> lastTrack;

  // Takes one activity in. False when it was ignored: a sub-agent update, an
  // activity without a finite timestamp, or one other than a milestone that
  // is not new to its session (earlier than the latest taken in, or the same
  // time and id). Milestones are counted whenever they are handed over.
  [[nodiscard]] bool apply(const AgentActivity& activity, const Calendar& calendar, const Rules& rules = Rules::standard);

  // The agent kind and project of a session still tracked; none otherwise.
  SessionInfo session(std::string_view sessionID) const;

  // year × 10000 + month × 100 + day of the instant in the calendar's zone
  // (5 March 2024 is 20240305); 0 for an instant without a local date.
  static int64_t dayNumber(Time instant, const Calendar& calendar);

  // The running and the best streak of active days, walked from the smallest
  // day number to `through` (the largest number when none). A weekend day
  // without work neither counts nor breaks a streak; one missed weekday in any
  // seven days is excused. Numbers that are no real date are never met on the
  // walk; when the first or last day cannot be placed at all, (0, 0). The walk
  // jumps over the gaps between runs, so it grows with the active days, not
  // with the span between the first and the last.
  static Streaks streaks(const std::set<int64_t>& days, std::optional<int64_t> through, const Calendar& calendar);

  friend bool operator==(const Stats&, const Stats&) = default;

 private:
  void work(Time instant, Track& track, const Calendar& calendar, bool isActivity, const Rules& rules);
  void updatePeak(Time instant, const Track& own, const Rules& rules);
  void forgetQuietSessions(Time before, std::string_view keeping);
  void buildTrackIndex();
  // The track's entry among the working ones: `before` its lastWork when it
  // was working before the change, none otherwise.
  void reindexWork(std::optional<Time> before, const Track& after);
};

inline const Stats::Rules Stats::Rules::standard{600, 1800, 600, 86400};

// JSON: the 19 field names as keys; sets as arrays written in ascending order
// (agent kinds in their declaration order), so the bytes are the same for
// equal values; "day" only when present; `tracks` an object of session id to
// {kind, project, through, idsAtThrough, isWorking, lastWork, stretchStart,
// lastResearch}, the optional ones only when present. Reading requires every
// key but "day" (in a track: "through", "idsAtThrough" and "isWorking").
template <>
struct JsonCoding<Stats> {
  static Json encode(const Stats& value);
  static Stats decode(const Json& value);
};

template <>
struct JsonCoding<Stats::Track> {
  static Json encode(const Stats::Track& value);
  static Stats::Track decode(const Json& value);
};

}  // namespace vessamire
