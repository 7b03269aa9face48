// The milestones (pushes, pull requests, research runs) broken down four
// ways: by the user's local day, by agent kind, by project and by session.
// A plain value kept in the game state; the unlock engine records each
// milestone it newly counts, and a state saved before the ledger existed has
// its ledger seeded from the activity ids of the milestones it counted.
//
// After every recording `days` holds at most 730 entries (the newest day
// keys) and `sessions` at most 500 (those that earned most recently);
// `agents` and `projects` are never trimmed.
//
//   MilestoneLedger ledger = MilestoneLedger::current(state, calendar.timeZone());
//   ledger.record(Milestone::codePushed, at, AgentKind::codex, "shop", "codex:t9", zone);
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Sessions/AgentKind.h"
#include "Unlocks/MilestoneCounts.h"

namespace vessamire {

class TimeZone;
struct VessamireState;

struct MilestoneLedger {
  struct SessionEarnings {
    MilestoneCounts counts;
    Time lastEarnedAt = 0;  // the latest instant the session earned a milestone
    friend bool operator==(const SessionEarnings&, const SessionEarnings&) = default;
  };

  struct Limits {
    size_t days;      // most entries kept in `days`
    size_t sessions;  // most entries kept in `sessions`
    static const Limits standard;
  };

  static constexpr std::string_view noAgentKey = "none";
  static constexpr std::string_view noProjectKey = "";

  // From when milestones have been recorded as they happened; none in a
  // freshly seeded ledger, set by its first recording.
  std::optional<Time> since;
  std::map<std::string, MilestoneCounts, std::less<>> days;      // by LocalDay key
  std::map<std::string, MilestoneCounts, std::less<>> agents;    // by AgentKind raw name or "none"
  std::map<std::string, MilestoneCounts, std::less<>> projects;  // by project name or ""
  std::map<std::string, SessionEarnings, std::less<>> sessions;  // by session id

  // Files one milestone under its local day in `zone`, its agent (or
  // "none"), its project (or "" when none or empty) and its session (only a
  // non-empty id), then trims.
  void record(Milestone milestone, Time instant, std::optional<AgentKind> agent,
              std::optional<std::string_view> project, std::optional<std::string_view> sessionID,
              const TimeZone& zone, const Limits& limits = Limits::standard);

  // A ledger rebuilt from counted milestones (activity id to instant), oldest
  // first: agent and session come from the ids, projects stay empty, `since`
  // stays none. Ids that name no milestone after their last "#" are skipped.
  static MilestoneLedger seeded(const std::map<std::string, Time, std::less<>>& countedMilestones,
                                const TimeZone& zone, const Limits& limits = Limits::standard);
  // The state's ledger, or one seeded from its counted milestones.
  static MilestoneLedger current(const VessamireState& state, const TimeZone& zone);

  // The milestones of the kept days (after trimming, maybe fewer than were
  // ever counted).
  int64_t total() const;

  friend bool operator==(const MilestoneLedger&, const MilestoneLedger&) = default;

 private:
  void add(Milestone milestone, Time instant, std::optional<AgentKind> agent,
           std::optional<std::string_view> sessionID, const TimeZone& zone, const Limits& limits);
  void trim(const Limits& limits);
};

inline const MilestoneLedger::Limits MilestoneLedger::Limits::standard{730, 500};

// What an activity id tells of its origin, by the id conventions of the
// sessions: a prefix names the agent, the text up to the next ":" the session,
// and "#" with a raw name after it the milestone.
namespace ActivityOrigin {
// The milestone named exactly by the text after the last "#"; none otherwise.
std::optional<Milestone> milestone(std::string_view activityID);
// The agent of the first session prefix the id begins with.
std::optional<AgentKind> agent(std::string_view id);
// The prefix and the text up to the next ":"; none without a prefix, with an
// empty session part, or with no further ":".
std::optional<std::string> sessionID(std::string_view activityID);
}  // namespace ActivityOrigin

// JSON: {"since" (only when present), "days", "agents", "projects",
// "sessions"}; the four tables always written, each may be missing or null
// when read (empty). A session's earnings are {"counts", "lastEarnedAt"},
// both required. A value of the wrong form fails the whole ledger.
template <>
struct JsonCoding<MilestoneLedger> {
  static Json encode(const MilestoneLedger& value);
  static MilestoneLedger decode(const Json& value);
};

template <>
struct JsonCoding<MilestoneLedger::SessionEarnings> {
  static Json encode(const MilestoneLedger::SessionEarnings& value);
  static MilestoneLedger::SessionEarnings decode(const Json& value);
};

}  // namespace vessamire
