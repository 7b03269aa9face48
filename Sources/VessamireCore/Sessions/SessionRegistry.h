// Folds the stream of activities into one session per session id; the only
// place sessions are created and changed. An activity for a session never
// started, a repeat of an applied one, one older than the session's newest,
// and anything but a new start after the session ended are ignored with a
// reason. Sub-agent updates that arrive before their session starts are
// held and handed to the session when it does. The answer that ends a
// wait also ends the wait's summary ("Question for you"): the summary is
// then that of the next activity that has one. A session that ends while it
// waits shows what it did before the wait: its wait's reason on an ended
// session would read as a wait still open. A plain value: copyable,
// comparable, JSON-coded; its owner serialises the mutating calls.
//
//   SessionRegistry registry;
//   if (isApplied(registry.apply(activity))) redraw(registry.sessions());
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"
#include "Foundation/LastFound.h"
#include "Foundation/StringKeyed.h"
#include "Foundation/Time.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/AgentSession.h"
#include "Sessions/SubAgent.h"
#include "Sessions/ToolCatalog.h"

namespace vessamire {

enum class SessionIgnoreReason { unknownSession, duplicate, stale, sessionEnded };
template <>
struct EnumNames<SessionIgnoreReason> {
  static constexpr std::array<std::string_view, 4> names = {"unknownSession", "duplicate", "stale",
                                                            "sessionEnded"};
};

class SessionRegistry {
 public:
  using IgnoreReason = SessionIgnoreReason;
  struct Applied {
    bool operator==(const Applied&) const = default;
  };
  struct Ignored {
    IgnoreReason reason = IgnoreReason::unknownSession;
    bool operator==(const Ignored&) const = default;
  };
  using Outcome = std::variant<Applied, Ignored>;

  SessionRegistry() = default;

  // What an applied activity found and left: its session's status before
  // (none when the activity started the session) and the session after,
  // valid until the next change. Untouched when the activity is ignored.
  struct Change {
    std::optional<SessionStatus> previous;
    const AgentSession* session = nullptr;
  };

  // The one way to change the registry. Callers may disregard the outcome.
  // An activity whose timestamp is not a finite number can be ordered
  // against nothing and could not be written back: it is ignored as stale.
  Outcome apply(const AgentActivity& activity);
  // The same, telling what the activity changed without another look up.
  Outcome apply(const AgentActivity& activity, Change& change);

  std::optional<AgentSession> session(std::string_view id) const;
  // The same without a copy: null when none; valid until the next change.
  const AgentSession* find(std::string_view id) const;
  // Newest lastActivityAt first; equal times by ascending id (byte order).
  std::vector<AgentSession> sessions() const;
  // No session (held sub-agents do not count).
  bool isEmpty() const { return entries_.empty(); }
  size_t count(SessionStatus status) const;
  // Drops every session of that agent; held sub-agents stay.
  void removeSessions(AgentKind kind);

  bool operator==(const SessionRegistry&) const = default;

 private:
  struct Entry {
    AgentSession session;
    // Ids of the applied activities stamped session.lastActivityAt.
    std::set<std::string, std::less<>> newestActivityIDs;
    // While the session waits: its summary from before the wait, what it
    // last did, for an end that comes before the wait's answer.
    std::optional<std::string> summaryBeforeWait;
    bool operator==(const Entry&) const = default;
  };

  template <class Value>
  using ByID = SessionKeyedMap<Value>;

  Outcome applySubAgentUpdate(const SubAgentUpdate& update, Time time, const std::string& sessionID, Change& change);
  static Outcome merge(const SubAgentUpdate& update, Time time, std::vector<SubAgent>& subAgents);

  ByID<Entry> entries_;
  // The entries the last activities went to; copies and equality ignore them.
  LastFound<ByID<Entry>> lastEntry_;
  ByID<std::vector<SubAgent>> orphanSubAgents_;

  friend struct JsonCoding<SessionRegistry>;
};

inline bool isApplied(const SessionRegistry::Outcome& outcome) {
  return std::holds_alternative<SessionRegistry::Applied>(outcome);
}

// The reason an outcome was ignored; none when it was applied.
inline std::optional<SessionIgnoreReason> ignoredReason(const SessionRegistry::Outcome& outcome) {
  if (const auto* ignored = std::get_if<SessionRegistry::Ignored>(&outcome)) return ignored->reason;
  return std::nullopt;
}

// {"entries": {id: {"session": …, "newestActivityIDs": [sorted ids],
//  "summaryBeforeWait": text, only while the session waits and had one}},
//  "orphanSubAgents": {id: [SubAgent, …]}}. Reading refuses an entry whose
// session id differs from its key.
template <>
struct JsonCoding<SessionRegistry> {
  static Json encode(const SessionRegistry& value);
  static SessionRegistry decode(const Json& value);
};

}  // namespace vessamire
