// Decides when the user should be alerted that an agent session needs them:
// a question notice when a session starts waiting for the user (at once, or,
// with a question settle delay, at once only when the hooks say so and that
// delay later when only a transcript does, if the question is still open
// then: Codex answers some of its own questions within milliseconds), and
// a "finished" notice a settle delay after a turn of some length completed,
// if the session is still idle then. It folds every activity it observes
// into a session registry, so it knows each session's status before and
// after an activity: one of its own, or one its caller keeps and shows (a
// host then folds each activity once, not twice). No clock of its own:
// every call takes `now`.
//
//   AttentionDecider decider(launchedAt, AttentionDecider::Rules::standard, true);
//   for (const auto& notice : decider.observe(batch, now)) show(notice);
//   // and at decider.nextDueAt(): show(decider.collectDue(now))
//
// With the caller's registry, always the same one for a session:
//   for (const auto& activity : batch) (void)decider.fold(activity, shown, now, notices);
//   append(notices, decider.collectDue(now, shown));
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/StringKeyed.h"
#include "Foundation/Time.h"
#include "Notifications/AttentionNotice.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/SessionRegistry.h"

namespace vessamire {

class AttentionDecider {
 public:
  struct Rules {
    double settleDelay = 10;          // from a qualifying turn's end to its notice
    double minimumTurnDuration = 30;  // shortest turn that earns a "finished" notice
    double maximumActivityAge = 60;   // oldest activity, against now, that still notifies
    double questionSettleDelay = 0;   // from reading a transcript's question to its notice
    static const Rules standard;

    // At or after the launch and at most `maximumActivityAge` before now
    // (both bounds inclusive); a date after now is fresh.
    bool isFresh(Time date, Time launchedAt, Time now) const;
    bool operator==(const Rules&) const = default;
  };

  AttentionDecider(Time launchedAt, Rules rules, bool isEnabled)
      : launchedAt_(launchedAt), rules_(rules), isEnabled_(isEnabled) {}

  Time launchedAt() const { return launchedAt_; }
  const Rules& rules() const { return rules_; }
  bool isEnabled() const { return isEnabled_; }
  // Disabling drops every pending notice for good (on every such call);
  // enabling changes nothing else.
  void setEnabled(bool enabled);

  // The notices raised at once by the activities, in their order, then the
  // ones `collectDue(now)` gives.
  [[nodiscard]] std::vector<AttentionNotice> observe(const std::vector<AgentActivity>& activities, Time now);
  // The notices due at `now`, oldest first (ties by id): "finished" ones
  // whose session is idle, question ones whose session still waits; the
  // other due notices are dropped.
  [[nodiscard]] std::vector<AttentionNotice> collectDue(Time now) { return collectDue(now, registry_); }

  // One activity folded into `registry` instead of the decider's own: its
  // session as it stands after it, or null when the registry did not apply
  // it. A notice it raises at once is appended to `notices`. `heardNow`:
  // the caller read it just now, while it watched, so it is fresh whatever
  // its stamp (an agent's clock may run minutes off the host's).
  const AgentSession* fold(const AgentActivity& activity, SessionRegistry& registry, Time now,
                           std::vector<AttentionNotice>& notices, bool heardNow = false);
  // As `collectDue(now)`, judged by the sessions of `registry`.
  [[nodiscard]] std::vector<AttentionNotice> collectDue(Time now, const SessionRegistry& registry);
  // When `collectDue` can next return something; none when nothing waits.
  std::optional<Time> nextDueAt() const;

 private:
  struct Pending {
    AttentionNotice notice;
    Time dueAt = 0;
  };

  std::optional<AttentionNotice> decide(const AgentActivity& activity, std::optional<SessionStatus> previous,
                                       const AgentSession& session, Time now, bool heardNow);
  bool isFresh(Time date, Time now) const { return rules_.isFresh(date, launchedAt_, now); }

  Time launchedAt_;
  Rules rules_;
  bool isEnabled_;
  SessionRegistry registry_;  // for `observe`; `fold` uses its caller's
  SessionKeyedMap<Time> attendedAt_;
  std::map<std::string, Pending> pending_;
};

inline const AttentionDecider::Rules AttentionDecider::Rules::standard{};

}  // namespace vessamire
