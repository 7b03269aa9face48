/*
 * Turns observations of one conversation into activities. asked takes query rows, written takes
 * modification times, and settle closes the open turn by elapsed time or query status, so it has
 * to be called again as time passes. All three share query, turn and writtenAt, and build their
 * results through activity, which dates each one by way of stamped. announce is the common step by
 * which asked and written report the session itself.
 */
#include "Listeners/WarpSession.h"

#include <algorithm>

namespace vessamire {

const WarpTiming WarpTiming::standard{};

WarpSession::WarpSession(std::string conversationID, std::optional<Time> startedAt)
    : id(std::move(conversationID)), sessionID("warp:" + id), startedAt(startedAt) {}

Time WarpSession::lastWriteAt() const {
  const Time queried = query ? query->startedAt : TimeBase::distantPast;
  return std::max(queried, writtenAt.value_or(TimeBase::distantPast));
}

// Raises an early candidate to the latest time already reported: after 100, a candidate of 90 is
// reported as 100.
Time WarpSession::stamped(Time candidate) {
  reportedAt = std::max(reportedAt, candidate);
  return reportedAt;
}

AgentActivity WarpSession::activity(std::string suffix, Time candidate, AgentEvent event) {
  const Time time = stamped(candidate);
  return AgentActivity{sessionID + ":" + suffix, sessionID, time, std::move(event)};
}

AgentActivity WarpSession::revised(Time at, AgentEvent event) {
  revision += 1;
  return activity("update-" + std::to_string(revision), at, std::move(event));
}

std::vector<AgentActivity> WarpSession::announce(Time at, const std::optional<std::string>& newTitle,
                                                 const std::optional<std::string>& newDirectory) {
  // An absent title or directory means nothing new is known, so it neither counts as a change nor
  // clears the stored value. The comparison has to come before the assignments below.
  const bool changed = (newTitle && title != newTitle) || (newDirectory && directory != newDirectory);
  if (newTitle) title = newTitle;
  if (newDirectory) directory = newDirectory;
  const events::SessionStarted started{AgentKind::warp, directory, title};
  if (isAnnounced) {
    if (!changed && !isEnded) return {};
    isEnded = false;
    return {revised(at, started)};
  }
  isAnnounced = true;
  // The earlier time is used because a start dated too late would raise reportedAt and, with it,
  // the times that follow.
  const Time candidate = startedAt ? std::min(at, *startedAt) : at;
  return {activity("start", candidate, started)};
}

std::vector<AgentActivity> WarpSession::asked(const WarpQueryRow& row) {
  // Rows are expected in ascending id order. Only a row with the newest id refreshes the status
  // that settle reads; a lower id changes nothing.
  if (query && query->id >= row.id) {
    if (query->id == row.id) query->status = row.status;
    return {};
  }
  std::vector<AgentActivity> result;
  if (turn && !turn->isReported) {
    // Worked out before query is replaced, since lastWriteAt still has to see the old one. With a
    // last write at 130 and a new prompt at 120, the old turn's candidate is 120, so it does not
    // end after the next prompt.
    const Time candidate = std::min(row.startedAt, lastWriteAt());
    result.push_back(activity(turn->key + ":turn", candidate, events::TurnCompleted{}));
  }
  query = Query{row.id, row.exchangeID, row.startedAt, row.status};
  for (auto& started : announce(row.startedAt, std::nullopt, row.directory)) result.push_back(std::move(started));
  result.push_back(activity(row.exchangeID, row.startedAt, events::PromptSubmitted{row.prompt}));
  // The key equals the query's exchange id, which is how settle knows that the query's status
  // applies to this turn.
  turn = Turn{row.exchangeID, false};
  return result;
}

std::vector<AgentActivity> WarpSession::written(Time at, std::string_view stamp,
                                                const std::optional<std::string>& newTitle,
                                                const std::optional<std::string>& newDirectory) {
  isListed = true;
  // After the first query only the queries carry the working directory.
  std::vector<AgentActivity> result = announce(at, newTitle, query ? std::nullopt : newDirectory);
  // Compared before writtenAt moves forward; a repeated or older write can still announce a title
  // but opens no turn.
  const bool newer = at > writtenAt.value_or(TimeBase::distantPast);
  writtenAt = std::max(writtenAt.value_or(at), at);
  if (!newer) return result;
  // A later write after a closed turn shows work without a query row, so a turn with an empty
  // prompt opens. For a turn closed at 200, a write at 202 is ignored and one at 203 opens a turn.
  // While a turn is open, a write only extends its quiet time through lastWriteAt.
  if (turn && turn->isReported && at - turnReportedAt > WarpTiming::standard.resumeLead) {
    const std::string key = "write@" + std::string(stamp);
    result.push_back(activity(key, at, events::PromptSubmitted{""}));
    turn = Turn{key, false};
  }
  return result;
}

std::vector<AgentActivity> WarpSession::settle(Time now, double settlePeriod) {
  if (!turn || turn->isReported || isEnded) return {};
  const double since = now - lastWriteAt();
  bool closes = since >= settlePeriod;
  // A turn opened by a write has a "write@" key, matches no query here and closes by quiet time
  // alone.
  if (query && query->exchangeID == turn->key) {
    if (query->status == "Cancelled" || query->status == "Failed") {
      closes = true;
    } else if (query->status == "Pending") {
      // Replaces the ordinary limit: with a settlePeriod of 90, a pending query quiet for 300
      // seconds stays open until 600.
      closes = since >= WarpTiming::standard.streamingLimit;
    }
  }
  if (!closes) return {};
  turn->isReported = true;
  // The moment of closing, not the last write, is what written measures its lead from.
  turnReportedAt = now;
  return {activity(turn->key + ":turn", lastWriteAt(), events::TurnCompleted{})};
}

}  // namespace vessamire
