/*
 * Folds activities into a session registry and compares a session's status before and after to
 * decide on a notice. A notice is either returned at once or parked in pending_, one per session,
 * until collectDue checks it against the session's status at that time. Later activity in the
 * session can cancel a parked notice. attendedAt_ remembers when the user last dealt with a
 * session and is the start from which a turn's length is measured.
 */
#include "Notifications/AttentionDecider.h"

#include <algorithm>

#include "Agents/TimeOrder.h"
#include "Foundation/Overloaded.h"
#include "Notifications/HookAttentionActivities.h"

namespace vessamire {

namespace {

AttentionNotice noticeFor(const AgentActivity& activity, const AgentSession& session,
                          AttentionNotice::Reason reason) {
  return AttentionNotice{activity.id, session.id, session.kind, session.projectName(), std::move(reason),
                         activity.timestamp};
}

}  // namespace

bool AttentionDecider::Rules::isFresh(Time date, Time launchedAt, Time now) const {
  return date >= launchedAt && now - date <= maximumActivityAge;
}

void AttentionDecider::setEnabled(bool enabled) {
  isEnabled_ = enabled;
  // The registry and the attended times stay, and activities go on updating them while disabled,
  // so enabling again starts from current statuses.
  if (!enabled) pending_.clear();
}

std::vector<AttentionNotice> AttentionDecider::observe(const std::vector<AgentActivity>& activities, Time now) {
  std::vector<AttentionNotice> notices;
  for (const AgentActivity& activity : activities) (void)fold(activity, registry_, now, notices);
  // Collecting after the whole batch is folded lets a later activity in it cancel or outdate a
  // parked notice.
  for (AttentionNotice& due : collectDue(now)) notices.push_back(std::move(due));
  return notices;
}

const AgentSession* AttentionDecider::fold(const AgentActivity& activity, SessionRegistry& registry, Time now,
                                           std::vector<AttentionNotice>& notices, bool heardNow) {
  SessionRegistry::Change change;
  // An activity the registry did not apply must not reach decide, which would otherwise judge a
  // change of status that did not happen.
  if (!isApplied(registry.apply(activity, change)) || !change.session) return nullptr;
  if (auto notice = decide(activity, change.previous, *change.session, now, heardNow)) {
    notices.push_back(std::move(*notice));
  }
  return change.session;
}

std::optional<AttentionNotice> AttentionDecider::decide(const AgentActivity& activity,
                                                        std::optional<SessionStatus> previous,
                                                        const AgentSession& session, Time now, bool heardNow) {
  const std::string& id = activity.sessionID;
  const Time timestamp = activity.timestamp;
  if (previous == SessionStatus::waitingForUser && session.status != SessionStatus::waitingForUser) {
    attendedAt_[id] = timestamp;  // the user has dealt with the session
  }
  // This gates the notices only; the cancelling and the attended times below are kept up
  // regardless. heardNow skips the launch bound as well as the age bound.
  const bool notifies = !agentKind::hasInferredStatus(session.kind) && isEnabled_ && (heardNow || isFresh(timestamp, now));

  return std::visit(
      Overloaded{
          [&](const events::SessionStarted&) -> std::optional<AttentionNotice> {
            // A start reported for a session already under way does not move the reference, so the
            // running turn keeps its full length.
            if (!previous || *previous == SessionStatus::ended) attendedAt_[id] = timestamp;
            return std::nullopt;
          },
          [&](const events::PromptSubmitted& prompt) -> std::optional<AttentionNotice> {
            pending_.erase(id);
            // A prompt with an empty summary cancels a parked notice but does not count as the
            // user's attention.
            if (!prompt.summary.empty()) attendedAt_[id] = timestamp;
            return std::nullopt;
          },
          [&](const events::ToolUsed&) -> std::optional<AttentionNotice> {
            // Work going on means that a parked question or finished notice no longer describes
            // the session; the similar cases below do the same.
            pending_.erase(id);
            return std::nullopt;
          },
          [&](const events::QuestionAnswered&) -> std::optional<AttentionNotice> {
            pending_.erase(id);
            return std::nullopt;
          },
          [&](const events::CodePushed&) -> std::optional<AttentionNotice> {
            pending_.erase(id);
            return std::nullopt;
          },
          [&](const events::PullRequestOpened&) -> std::optional<AttentionNotice> {
            pending_.erase(id);
            return std::nullopt;
          },
          [&](const events::ResearchPerformed&) -> std::optional<AttentionNotice> {
            pending_.erase(id);
            return std::nullopt;
          },
          [&](const events::SubAgentUpdated&) -> std::optional<AttentionNotice> { return std::nullopt; },
          [&](const events::SessionEnded&) -> std::optional<AttentionNotice> {
            pending_.erase(id);
            // Runs after the general mark at the top of decide, so an ended session leaves no
            // attended time behind.
            attendedAt_.erase(id);
            return std::nullopt;
          },
          [&](const events::WaitingForUser& waiting) -> std::optional<AttentionNotice> {
            pending_.erase(id);
            if (!notifies || previous == SessionStatus::waitingForUser) return std::nullopt;
            auto notice = noticeFor(activity, session, attentionReason::Question{waiting.reason});
            // The hooks report a wait that is really there; a transcript shows
            // a question that may be answered before anyone could read it.
            if (HookAttentionActivities::isHookActivity(activity.id) || !(rules_.questionSettleDelay > 0)) return notice;
            // The delay counts from now and not from the activity's stamp, so a question read late
            // still gets its full time to settle.
            pending_.insert_or_assign(id, Pending{std::move(notice), now + rules_.questionSettleDelay});
            return std::nullopt;
          },
          [&](const events::TurnCompleted&) -> std::optional<AttentionNotice> {
            if (!notifies || previous != SessionStatus::working) return std::nullopt;
            const auto attended = attendedAt_.find(id);
            // With no attended time on record, the turn is measured from the start of the session.
            const Time reference = attended != attendedAt_.end() ? attended->second : session.startedAt;
            // With the standard rules, a reference of 100 and an end at 125 give 25 seconds and no
            // notice; an end at 130 gives exactly 30 and qualifies. Observed at 131, it is due at
            // 141.
            if (timestamp - reference >= rules_.minimumTurnDuration) {
              pending_.insert_or_assign(
                  id, Pending{noticeFor(activity, session, attentionReason::TurnFinished{}), now + rules_.settleDelay});
            }
            return std::nullopt;
          },
      },
      activity.event);
}

std::vector<AttentionNotice> AttentionDecider::collectDue(Time now, const SessionRegistry& registry) {
  std::vector<AttentionNotice> due;
  for (auto entry = pending_.begin(); entry != pending_.end();) {
    if (!(entry->second.dueAt <= now)) {
      ++entry;
      continue;
    }
    const AgentSession* session = registry.find(entry->first);
    const bool question = std::holds_alternative<attentionReason::Question>(entry->second.notice.reason);
    const SessionStatus still = question ? SessionStatus::waitingForUser : SessionStatus::idle;
    // The status is checked again because it may have changed during the delay. A session the
    // registry no longer has gets no notice.
    if (session && session->status == still) due.push_back(std::move(entry->second.notice));
    // A due entry goes whether or not it was delivered, so it is judged once. erase returns the
    // next iterator, which keeps the loop valid.
    entry = pending_.erase(entry);
  }
  // The map runs in order of session id, so the notices have to be sorted by time here.
  std::sort(due.begin(), due.end(), [](const AttentionNotice& a, const AttentionNotice& b) {
    if (auto order = compareTimes(a.occurredAt, b.occurredAt); order != 0) return order < 0;
    return a.id < b.id;
  });
  return due;
}

std::optional<Time> AttentionDecider::nextDueAt() const {
  std::optional<Time> earliest;
  for (const auto& [id, entry] : pending_) {
    // Scans the whole map, as its order says nothing about due times. The entry found may still be
    // dropped by collectDue when its time comes.
    if (!earliest || entry.dueAt < *earliest) earliest = entry.dueAt;
  }
  return earliest;
}

}  // namespace vessamire
