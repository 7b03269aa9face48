// The agent-minutes meter: how much agent work has happened, where one
// minute of one session working is one agent minute and sessions working at
// the same time add up, at most `maxWeight` of them. A session works from
// each work event until a stopping event or `workWindow` seconds after its
// last work, whichever comes first. The meter also counts the sessions it
// saw start, per agent kind. A plain value kept in the offering state; it
// reads no clock: every time comes from the activities and from the caller.
//
//   AgentMinutes meter;
//   meter.apply(activity);                 // minutes up to the activity
//   double minutes = meter.advance(now);   // minutes up to now
//
// No operation fails. Activities out of order are absorbed; a time that is
// not finite (NaN, infinity) is ignored by both operations, so the meter's
// `through` is always a finite time once set. Counts saturate.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/DerivedValue.h"
#include "Foundation/Json.h"
#include "Foundation/LastFound.h"
#include "Foundation/StringKeyed.h"
#include "Foundation/Time.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

struct AgentActivity;

class AgentMinutes {
 public:
  static constexpr int64_t maxWeight = 4;
  // Seconds a session counts as working after its last work event.
  static constexpr double workWindow = 600;
  // A track whose newest event is this many seconds before the advance time
  // (or more) is forgotten.
  static constexpr double trackLifetime = 86400;

  // What the meter knows of one recent session.
  struct Track {
    std::optional<AgentKind> kind;  // known once its start was seen
    bool isWorking = false;         // whether its last counted event was work
    std::optional<Time> lastWork;
    Time latest = 0;  // the newest event applied to it

    friend bool operator==(const Track&, const Track&) = default;
  };

  AgentMinutes() = default;
  // A meter counted up to `through` (none: not started), with no sessions.
  explicit AgentMinutes(std::optional<Time> through) : through_(through) {}

  // The time up to which minutes have been counted; none until first advanced.
  const std::optional<Time>& through() const { return through_; }
  // Sessions seen starting, per agent kind.
  const std::map<AgentKind, int64_t>& sessionsByKind() const { return sessionsByKind_; }

  // The kind with the most sessions; on a tie the kind whose raw value comes
  // first in byte order ("claudeCode" before "codex" before "cursor" …);
  // none when no session was seen.
  std::optional<AgentKind> favouriteKind() const;

  // Tracks working at `time`: working, with a last work event less than
  // `workWindow` seconds before it.
  int64_t working(Time time) const;

  // Counts the agent minutes from `through` to `time` (fractions included),
  // moves `through` there and forgets old tracks. The first advance of a
  // meter only sets `through`; a time not after `through` counts nothing and
  // changes nothing.
  double advance(Time time);

  // Advances to the activity's time, then records the activity on its
  // session's track; returns the minutes the advance counted. A sub-agent
  // update is ignored entirely.
  double apply(const AgentActivity& activity);

  friend bool operator==(const AgentMinutes&, const AgentMinutes&) = default;

 private:
  friend struct JsonCoding<AgentMinutes>;

  // Derived from `tracks_`, so that an advance costs no walk over every
  // track: a time no track's `latest` is earlier than, and the ends of the
  // working tracks' windows (`lastWork + workWindow`), ascending. Built at
  // the first advance after the meter was read; `apply` and `advance` keep
  // it in step. Equality ignores it.
  struct Index {
    bool built = false;
    Time earliestLatest = 0;
    std::vector<Time> workEnds;
  };
  void buildIndex();
  void reindex(std::optional<Time> endBefore, const Track& after);
  // Forgets the tracks whose newest event is at or before `oldest`.
  void forgetBefore(Time oldest);
  static std::optional<Time> workEnd(const Track& track);

  std::optional<Time> through_;
  std::map<AgentKind, int64_t> sessionsByKind_;
  SessionKeyedMap<Track> tracks_;  // by session id
  DerivedValue<Index> index_;
  // The tracks the last activities went to; copies and equality ignore them.
  LastFound<SessionKeyedMap<Track>> lastTrack_;
};

// JSON: {"through" (left out when none), "sessionsByKind", "tracks"}.
// "sessionsByKind" is a flat array alternating an agent kind's raw value and
// its count ("claudeCode", 3, "codex", 1); on reading, a kind listed twice
// keeps its last count. "tracks" is an object by session id of {"kind" (left
// out when none), "isWorking", "lastWork" (left out when none), "latest"}.
// Reading fails as a whole on a missing "sessionsByKind", "tracks",
// "isWorking" or "latest", on a wrong type or on an unknown agent kind.
template <>
struct JsonCoding<AgentMinutes> {
  static Json encode(const AgentMinutes& value);
  static AgentMinutes decode(const Json& value);
};

template <>
struct JsonCoding<AgentMinutes::Track> {
  static Json encode(const AgentMinutes::Track& value);
  static AgentMinutes::Track decode(const Json& value);
};

}  // namespace vessamire
