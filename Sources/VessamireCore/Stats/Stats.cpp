/*
 * Folds agent activities, one at a time, into running counters, streaks and peaks. Each activity
 * is matched to its session's track, which tells whether it is new; new work then extends the
 * session's stretch and may mark days, hours and projects. Beside the tracks runs an index with
 * the last work instants of the working ones in ascending order and a lower bound on the tracks'
 * `through`. Whatever changes a track must keep that index in step, because the peak is counted
 * from it and the sweep of quiet sessions is skipped or run by it.
 */
#include "Stats/Stats.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include "Foundation/Calendar.h"
#include "Foundation/MomentIDs.h"
#include "Foundation/Overloaded.h"
#include "Foundation/Saturating.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/AgentSession.h"

namespace vessamire {

namespace {

// The project of a session's working directory, by the sessions' own rule.
std::optional<std::string> projectOf(const std::optional<std::string>& workingDirectory) {
  AgentSession session;
  session.workingDirectory = workingDirectory;
  return session.projectName();
}

void countOne(int64_t& counter) { counter = saturating::add(counter, 1); }

// Rounds of noting a day's projects, numbered apart across every counters'
// value, so that a track copied from other counters never seems noted.
std::atomic<uint64_t> notingRounds{0};

}  // namespace

// Returns false when nothing was taken in. With `through` at 100 and id a noted there, (101, c)
// and (100, b) are new, while (100, a) and (99, d) are not and count only if they are milestones.
bool Stats::apply(const AgentActivity& activity, const Calendar& calendar, const Rules& rules) {
  if (std::holds_alternative<events::SubAgentUpdated>(activity.event)) return false;
  const Time instant = activity.timestamp;
  // JSON cannot hold a non-finite instant: a track or a day taken from one
  // would make the whole counters unreadable once saved.
  if (!std::isfinite(instant)) return false;

  // Has to happen before any track changes, since later updates only apply differences to the
  // index.
  if (!trackIndex.value.built) buildTrackIndex();

  auto* existing = lastTrack.find(tracks, activity.sessionID);
  // A session not tracked yet has taken in nothing, as of the distant past.
  const bool isNew = existing ? instant > existing->second.through ||
                                    (instant == existing->second.through &&
                                     !existing->second.idsAtThrough.contains(activity.id))
                              : instant >= TimeBase::distantPast;

  const auto milestone = activity.milestone();
  // Late activities without a milestone stop here, before a track is made for them.
  if (!milestone && !isNew) return false;

  if (!existing) existing = lastTrack.remember(*tracks.try_emplace(activity.sessionID).first);
  Track& track = existing->second;
  // Read before the event changes the track: this is the entry the index currently holds for it,
  // which `reindexWork` must find and remove.
  const std::optional<Time> workedBefore = track.isWorking ? track.lastWork : std::nullopt;
  if (milestone) {
    switch (*milestone) {
      case Milestone::codePushed:
        countOne(pushes);
        break;
      case Milestone::pullRequestOpened:
        countOne(pullRequests);
        break;
      case Milestone::researchPerformed:
        // Distance counts in both directions. With a gap of 300 and the last research at 1000,
        // instants 700 to 1300 belong to the same run and 1301 starts another.
        if (!track.lastResearch || std::fabs(instant - *track.lastResearch) > rules.researchRunGap) {
          countOne(researchRuns);
        }
        // Keeping the later instant stops a late arrival from moving the run's end backwards.
        track.lastResearch = track.lastResearch ? std::max(*track.lastResearch, instant) : instant;
        break;
    }
    // A late milestone touches its counter only; the track's `through`, work state and project
    // stay as newer activities left them.
    if (!isNew) {
      // The track may have been made just above, so the bound has to include it before the sweep
      // relies on it.
      trackIndex.value.earliestThrough = std::min(trackIndex.value.earliestThrough, track.through);
      forgetQuietSessions(instant - rules.sessionMemory, activity.sessionID);
      return true;
    }
  }

  // Must precede the assignment below, because the last argument compares the instant with the old
  // `through`.
  noteAtMoment(track.idsAtThrough, activity.id, instant > track.through);
  track.through = instant;

  std::visit(Overloaded{
                 [&](const events::SessionStarted& started) {
                   // A repeated start of a session whose kind is known is not counted again.
                   if (!track.kind) countOne(sessions);
                   track.kind = started.agent;
                   agentKinds.insert(started.agent);
                   if (auto project = projectOf(started.workingDirectory)) {
                     projects.insert(*project);
                     // Rounds start at 1, so 0 matches none and the new project is noted at the
                     // next prompt or tool call.
                     track.notedIn.value = 0;
                     track.project = std::move(*project);
                   }
                 },
                 [&](const events::PromptSubmitted&) {
                   countOne(prompts);
                   work(instant, track, calendar, true, rules);
                 },
                 [&](const events::ToolUsed&) {
                   countOne(toolCalls);
                   work(instant, track, calendar, true, rules);
                 },
                 [&](const events::QuestionAnswered&) { work(instant, track, calendar, false, rules); },
                 [&](const events::CodePushed&) { work(instant, track, calendar, false, rules); },
                 [&](const events::PullRequestOpened&) { work(instant, track, calendar, false, rules); },
                 [&](const events::ResearchPerformed&) { work(instant, track, calendar, false, rules); },
                 [&](const events::WaitingForUser&) { track.isWorking = false; },
                 [&](const events::TurnCompleted&) { track.isWorking = false; },
                 [&](const events::SessionEnded&) { track.isWorking = false; },
                 [&](const events::SubAgentUpdated&) {},
             },
             activity.event);

  // The order from here on matters: the peak is counted from the updated index, and only then are
  // quiet sessions dropped.
  reindexWork(workedBefore, track);
  trackIndex.value.earliestThrough = std::min(trackIndex.value.earliestThrough, track.through);
  updatePeak(instant, track, rules);
  forgetQuietSessions(instant - rules.sessionMemory, activity.sessionID);
  return true;
}

// Only prompts and tool calls pass `isActivity`; other work keeps the session working and extends
// its stretch but marks no day, hour or project.
void Stats::work(Time instant, Track& track, const Calendar& calendar, bool isActivity, const Rules& rules) {
  track.isWorking = true;
  // With a gap of 600, work at 0, 500 and 1000 forms one stretch of 1000, since each step is
  // within the gap. Work at 1700 then starts a new one.
  if (track.lastWork && track.stretchStart && instant - *track.lastWork <= rules.stretchGap) {
    // Times read from a file may lie so far apart that their difference is
    // infinite, which the counters' JSON could not hold.
    const double stretch = instant - *track.stretchStart;
    if (std::isfinite(stretch)) longestStretch = std::max(longestStretch, stretch);
  } else {
    track.stretchStart = instant;
  }
  track.lastWork = instant;
  if (!isActivity) return;

  // An instant beyond the calendar's years has no day, hour or weekday.
  const auto local = calendar.components(instant);
  if (!local) return;
  // Packs the date so that numbers order like days: 9 March 2024 becomes 20240309.
  const int64_t number = local->year * 10000 + local->month * 100 + local->day;
  // The streak can only change when a day is added, so it is recomputed just then.
  if (activeDays.insert(number).second) bestStreak = streaks(activeDays, std::nullopt, calendar).best;

  if (local->hour < 5) workedLateAtNight = true;
  if (local->hour == 5 || local->hour == 6) workedEarlyMorning = true;
  if (!workedOnWeekend && calendar.isWeekend(*local)) workedOnWeekend = true;

  if (!day || *day < number) {
    day = number;
    dayProjects.clear();
    // Puts the round back to 0, which forces a fresh one below.
    notedProjects.value = {};
  }
  if (*day > number) return;  // a late activity of an earlier day
  NotedProjects& noted = notedProjects.value;
  // A new day, or the day's projects changed elsewhere.
  if (noted.round == 0 || noted.count != dayProjects.size()) {
    // A new round number outdates the marks on all tracks at once, without walking them.
    noted = NotedProjects{++notingRounds, dayProjects.size()};
  }
  if (track.project && track.notedIn.value != noted.round) {
    dayProjects.insert(*track.project);
    mostProjectsInADay = std::max(mostProjectsInADay, static_cast<int64_t>(dayProjects.size()));
    // Must follow the insertion, or the next call would take the changed size for an outside
    // change and start another round.
    noted.count = dayProjects.size();
    track.notedIn.value = noted.round;
  }
}

// With a timeout of 300 at instant 1000 and last works 600, 700 and 900, the last two count. If
// 900 is the session's own, one other remains and the peak is at least 2.
void Stats::updatePeak(Time instant, const Track& own, const Rules& rules) {
  if (!own.isWorking) return;
  // Working at once: a working track whose last work is at most the timeout
  // before the instant, or after it. Along the ascending last works that
  // test turns true once and stays true.
  const auto counts = [&](Time lastWork) { return instant - lastWork <= rules.workingTimeout || lastWork > instant; };
  const auto& working = trackIndex.value.working;
  const auto first = std::partition_point(working.begin(), working.end(), [&](Time lastWork) { return !counts(lastWork); });
  auto others = static_cast<int64_t>(working.end() - first);
  if (own.lastWork && counts(*own.lastWork)) --others;  // the session itself counts once, below
  peakWorkingSessions = std::max(peakWorkingSessions, others + 1);
}

void Stats::forgetQuietSessions(Time before, std::string_view keeping) {
  TrackIndex& index = trackIndex.value;
  // The bound may lag behind tracks that have since advanced, so a sweep can find nothing to drop,
  // but no old track is missed.
  if (!(index.earliestThrough < before)) return;
  Time earliest = std::numeric_limits<Time>::infinity();
  // The remembered entry may be among those erased, so it is let go first.
  lastTrack.forget();
  std::erase_if(tracks, [&](const auto& entry) {
    const Track& track = entry.second;
    if (track.through < before && entry.first != keeping) {
      if (track.isWorking && track.lastWork) {
        const auto at = std::lower_bound(index.working.begin(), index.working.end(), *track.lastWork);
        // Equal instants from different tracks are interchangeable, so removing one copy is
        // enough.
        if (at != index.working.end() && *at == *track.lastWork) index.working.erase(at);
      }
      return true;
    }
    earliest = std::min(earliest, track.through);
    return false;
  });
  index.earliestThrough = earliest;
}

void Stats::buildTrackIndex() {
  TrackIndex& index = trackIndex.value;
  // Without tracks the bound stays infinite, and the sweep returns at once.
  index.earliestThrough = std::numeric_limits<Time>::infinity();
  index.working.clear();
  for (const auto& [id, track] : tracks) {
    index.earliestThrough = std::min(index.earliestThrough, track.through);
    if (track.isWorking && track.lastWork) index.working.push_back(*track.lastWork);
  }
  std::sort(index.working.begin(), index.working.end());
  index.built = true;
}

// Moves one track's entry from its old instant to its new one. Inserting at the upper bound keeps
// the ascending order that the binary searches depend on.
void Stats::reindexWork(std::optional<Time> before, const Track& after) {
  const std::optional<Time> now = after.isWorking ? after.lastWork : std::nullopt;
  if (before == now) return;
  auto& working = trackIndex.value.working;
  if (before) {
    const auto at = std::lower_bound(working.begin(), working.end(), *before);
    if (at != working.end() && *at == *before) working.erase(at);
  }
  if (now) working.insert(std::upper_bound(working.begin(), working.end(), *now), *now);
}

// An unknown session gives an empty result and no track is created for it.
Stats::SessionInfo Stats::session(std::string_view sessionID) const {
  const auto found = tracks.find(sessionID);
  if (found == tracks.end()) return {};
  return {found->second.kind, found->second.project};
}

// Uses the same packing as `work`, with 0 for an instant the calendar cannot place.
int64_t Stats::dayNumber(Time instant, const Calendar& calendar) {
  const auto local = calendar.components(instant);
  if (!local) return 0;
  return local->year * 10000 + local->month * 100 + local->day;
}

}  // namespace vessamire
