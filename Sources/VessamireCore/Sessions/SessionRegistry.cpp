/*
 * Applies activities to the stored sessions one at a time and answers queries from the result.
 * Each activity is first checked for a usable time. Sub-agent updates then branch off to be merged
 * into a list, while the rest must pass the duplicate, stale and ended checks before they touch
 * the session. Those checks rely on lastActivityAt and on the ids seen at that moment, so both are
 * updated together after the session itself has changed. The JSON half writes the entries and the
 * held sub-agents, and rebuilds a registry from them.
 */
#include "Sessions/SessionRegistry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Foundation/JsonCoding.h"
#include "Foundation/MomentIDs.h"
#include "Foundation/Overloaded.h"

namespace vessamire {

namespace {

// There is no catch-all case, so a new event type does not compile until a status is chosen for
// it. A start and a sub-agent update keep the current status here, though apply routes both
// elsewhere before this is reached.
SessionStatus statusAfter(const AgentEvent& event, SessionStatus current) {
  return std::visit(
      Overloaded{
          [](const events::PromptSubmitted&) { return SessionStatus::working; },
          [](const events::ToolUsed&) { return SessionStatus::working; },
          [](const events::CodePushed&) { return SessionStatus::working; },
          [](const events::PullRequestOpened&) { return SessionStatus::working; },
          [](const events::ResearchPerformed&) { return SessionStatus::working; },
          [](const events::WaitingForUser&) { return SessionStatus::waitingForUser; },
          [](const events::TurnCompleted&) { return SessionStatus::idle; },
          [](const events::SessionEnded&) { return SessionStatus::ended; },
          [&](const events::QuestionAnswered&) {
            // An answer only ends a wait. A session that is idle when a late answer arrives stays
            // idle.
            return current == SessionStatus::waitingForUser ? SessionStatus::working : current;
          },
          [&](const events::SessionStarted&) { return current; },
          [&](const events::SubAgentUpdated&) { return current; },
      },
      event);
}

// The text the session's summary becomes; null when the event has none.
const std::string* summaryOf(const AgentEvent& event) {
  // The result points into the event, so it must be used while the event lives. A prompt without
  // text yields null and leaves the old summary standing, while a tool without one falls back to
  // its name. Unlike in statusAfter, a new event type lands silently in the last case.
  return std::visit(
      Overloaded{
          [](const events::PromptSubmitted& e) { return e.summary.empty() ? nullptr : &e.summary; },
          [](const events::ToolUsed& e) { return e.summary.empty() ? &e.name : &e.summary; },
          [](const events::WaitingForUser& e) { return e.reason ? &*e.reason : nullptr; },
          [](const auto&) -> const std::string* { return nullptr; },
      },
      event);
}

bool isMilestoneKind(const std::optional<ActivityKind>& kind) { return kind && activityKind::isMilestone(*kind); }

// Every other event of an existing, not ended session.
void applyEvent(AgentSession& session, const AgentEvent& event, Time time) {
  // The caller moves lastActivityAt forward only after this function returns, so this is still the
  // time of the previous activity.
  const Time last = session.lastActivityAt;
  // Must be read before the status changes below, since afterwards the session no longer counts as
  // waiting.
  const bool endsWait =
      std::holds_alternative<events::QuestionAnswered>(event) && session.status == SessionStatus::waitingForUser;
  session.status = statusAfter(event, session.status);
  if (const auto* waiting = std::get_if<events::WaitingForUser>(&event)) {
    // A second wait replaces the question of the first, even when it brings none.
    session.question = waiting->question;
  } else if (session.status != SessionStatus::waitingForUser) {
    // A question lives only as long as its wait: whatever moves the session out of waiting drops
    // it.
    session.question.reset();
  }
  // Copied into the summary's own room: most summaries fit the last one's.
  if (const std::string* summary = summaryOf(event)) session.lastActivitySummary = *summary;
  // The wait's reason no longer says what the session does: the next
  // activity with a summary of its own will.
  if (endsWait) session.lastActivitySummary.reset();
  // A milestone recorded for a moment is not overwritten by ordinary work of the same moment.
  const auto kind = activityKind::of(event, session.kind, ToolCatalog::standard());
  // With a milestone recorded at time 100, an ordinary activity also stamped 100 leaves the kind
  // alone, while one at 101 replaces it. Another milestone at 100 replaces it too.
  if (!(time == last && isMilestoneKind(session.lastActivityKind) && !isMilestoneKind(kind))) {
    session.lastActivityKind = kind;
  }
}

// A start for a session already known. It fills in only what it carries, so a start without a
// title keeps the old one. A session that is working or waiting keeps its status; only an ended
// one is revived, as idle and without the summary and kind of its former run.
void applyStart(AgentSession& session, const events::SessionStarted& start) {
  if (start.workingDirectory) session.workingDirectory = start.workingDirectory;
  if (start.title) session.title = start.title;
  if (session.status == SessionStatus::ended) {
    session.status = SessionStatus::idle;
    session.lastActivitySummary.reset();
    session.lastActivityKind.reset();
  }
}

}  // namespace

SessionRegistry::Outcome SessionRegistry::apply(const AgentActivity& activity) {
  Change ignored;
  return apply(activity, ignored);
}

// The checks run from cheapest to most specific, and each returns before anything is written, so
// an ignored activity leaves both the session and the caller's change as they were.
SessionRegistry::Outcome SessionRegistry::apply(const AgentActivity& activity, Change& change) {
  const Time time = activity.timestamp;
  // NaN compares false with everything, so it would slip past the stale check below and then
  // become lastActivityAt. This also guards the sub-agent branch.
  if (!std::isfinite(time)) return Ignored{IgnoreReason::stale};
  const std::string& sessionID = activity.sessionID;
  if (const auto* update = std::get_if<events::SubAgentUpdated>(&activity.event)) {
    return applySubAgentUpdate(update->update, time, sessionID, change);
  }
  const auto* start = std::get_if<events::SessionStarted>(&activity.event);

  auto* found = lastEntry_.find(entries_, sessionID);
  if (!found) {
    if (!start) return Ignored{IgnoreReason::unknownSession};
    std::vector<SubAgent> subAgents;
    // Sub-agents reported before the start move into the new session, and their held list is
    // erased so that they exist in one place only.
    if (const auto orphans = orphanSubAgents_.find(sessionID); orphans != orphanSubAgents_.end()) {
      subAgents = std::move(orphans->second);
      orphanSubAgents_.erase(orphans);
    }
    AgentSession session{sessionID,   start->agent, start->workingDirectory, start->title,
                         SessionStatus::idle, time, time, std::nullopt, std::move(subAgents),
                         std::nullopt, std::nullopt};
    // The start's own id is noted at once, so the same start delivered again is a duplicate.
    Entry fresh{std::move(session), {activity.id}, std::nullopt};
    auto* made = lastEntry_.remember(*entries_.emplace(sessionID, std::move(fresh)).first);
    change = Change{std::nullopt, &made->second.session};
    return Applied{};
  }

  Entry& entry = found->second;
  AgentSession& session = entry.session;
  const Time last = session.lastActivityAt;
  // Only ids of the newest moment are kept. After A at 10 and B at 20, a repeat of B is a
  // duplicate but a repeat of A is stale. A different id at 20 is still accepted. Testing this
  // before the ended check makes a repeated end a duplicate rather than sessionEnded.
  if (time == last && entry.newestActivityIDs.contains(activity.id)) return Ignored{IgnoreReason::duplicate};
  if (time < last) return Ignored{IgnoreReason::stale};
  if (!start && session.status == SessionStatus::ended) return Ignored{IgnoreReason::sessionEnded};

  const SessionStatus previous = session.status;
  if (start) {
    // summaryBeforeWait is left alone here, because a start does not end a wait.
    applyStart(session, *start);
  } else {
    // What the session did before a wait, copied only as a wait begins.
    std::optional<std::string> before;
    if (previous == SessionStatus::waitingForUser) {
      // A wait following a wait carries the first saved summary on. With summary "Edit", then
      // waits "Q1" and "Q2", an end restores "Edit" and not "Q1".
      before = std::move(entry.summaryBeforeWait);
    } else if (std::holds_alternative<events::WaitingForUser>(activity.event)) {
      // Has to be taken before applyEvent, which may overwrite the summary with the wait's reason.
      before = session.lastActivitySummary;
    }
    entry.summaryBeforeWait.reset();
    applyEvent(session, activity.event, time);
    if (session.status == SessionStatus::waitingForUser) {
      entry.summaryBeforeWait = std::move(before);
    } else if (previous == SessionStatus::waitingForUser && session.status == SessionStatus::ended) {
      // An end has no summary of its own, so the wait's reason would remain. If nothing was saved,
      // this clears the summary.
      session.lastActivitySummary = std::move(before);
    }
  }
  // The flag says whether time moved on. The set may hold only ids stamped with the newest time,
  // or the duplicate check above would no longer be right.
  noteAtMoment(entry.newestActivityIDs, activity.id, time > last);
  session.lastActivityAt = time;
  change = Change{previous, &session};
  return Applied{};
}

// Leaves the session's own status and lastActivityAt alone, so a sub-agent's report never makes a
// later activity of the session stale, and it is accepted even after the session ended. For an
// unknown session the outcome is Ignored although the update is kept.
SessionRegistry::Outcome SessionRegistry::applySubAgentUpdate(const SubAgentUpdate& update, Time time,
                                                              const std::string& sessionID, Change& change) {
  if (const auto found = entries_.find(sessionID); found != entries_.end()) {
    AgentSession& session = found->second.session;
    const Outcome outcome = merge(update, time, session.subAgents);
    // The status cannot have changed here, so the current one also serves as the previous one.
    if (isApplied(outcome)) change = Change{session.status, &session};
    return outcome;
  }
  // Held for the session's start, whatever the merge made of it.
  (void)merge(update, time, orphanSubAgents_[sessionID]);
  return Ignored{IgnoreReason::unknownSession};
}

// Updates may arrive out of order. For an agent known from 100 to 200, one stamped 50 moves
// startedAt back to 50 but leaves the phase, and counts as applied. One stamped 150 without a
// label changes nothing and is stale.
SessionRegistry::Outcome SessionRegistry::merge(const SubAgentUpdate& update, Time time,
                                                std::vector<SubAgent>& subAgents) {
  const auto found = std::find_if(subAgents.begin(), subAgents.end(),
                                  [&](const SubAgent& agent) { return agent.id == update.id; });
  if (found == subAgents.end()) {
    subAgents.push_back(SubAgent{update.id, update.label, update.phase, time, time});
    return Applied{};
  }
  const SubAgent& known = *found;
  SubAgent candidate = known;
  if (update.label) candidate.label = update.label;
  candidate.startedAt = std::min(time, known.startedAt);
  // Equal times count as news, so of two updates at the same moment the later arrival decides the
  // phase.
  if (time >= known.lastActivityAt) {
    candidate.phase = update.phase;
    candidate.lastActivityAt = time;
  }
  // Comparing whole values decides the outcome: an update that alters no field is a duplicate when
  // it is as new as the last one, and stale when older.
  if (candidate == known) {
    return Ignored{time < known.lastActivityAt ? IgnoreReason::stale : IgnoreReason::duplicate};
  }
  *found = std::move(candidate);
  return Applied{};
}

std::optional<AgentSession> SessionRegistry::session(std::string_view id) const {
  const auto found = entries_.find(id);
  if (found == entries_.end()) return std::nullopt;
  return found->second.session;
}

const AgentSession* SessionRegistry::find(std::string_view id) const {
  const auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : &found->second.session;
}

std::vector<AgentSession> SessionRegistry::sessions() const {
  std::vector<AgentSession> result;
  result.reserve(entries_.size());
  for (const auto& [id, entry] : entries_) result.push_back(entry.session);
  // Ids are unique among the entries, so the second comparison settles every tie and the order
  // does not depend on how the map iterates.
  std::sort(result.begin(), result.end(), [](const AgentSession& a, const AgentSession& b) {
    if (a.lastActivityAt != b.lastActivityAt) return a.lastActivityAt > b.lastActivityAt;
    return a.id < b.id;
  });
  return result;
}

size_t SessionRegistry::count(SessionStatus status) const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                           [&](const auto& item) { return item.second.session.status == status; }));
}

void SessionRegistry::removeSessions(AgentKind kind) {
  // Remembered entries may be among those erased next, so they are forgotten first.
  lastEntry_.forget();
  std::erase_if(entries_, [&](const auto& item) { return item.second.session.kind == kind; });
}

// lastEntry_ is not written: it only speeds up look-ups and fills again as activities arrive.
Json JsonCoding<SessionRegistry>::encode(const SessionRegistry& value) {
  Json entries = Json::object();
  for (const auto& [id, entry] : value.entries_) {
    Json ids = Json::array();
    for (const auto& activityID : entry.newestActivityIDs) ids.push_back(activityID);  // sorted
    entries[id] = Json{{"session", json::encode(entry.session)}, {"newestActivityIDs", std::move(ids)}};
    if (entry.summaryBeforeWait) entries[id]["summaryBeforeWait"] = *entry.summaryBeforeWait;
  }
  Json orphans = Json::object();
  for (const auto& [id, subAgents] : value.orphanSubAgents_) orphans[id] = json::encode(subAgents);
  return Json{{"entries", std::move(entries)}, {"orphanSubAgents", std::move(orphans)}};
}

SessionRegistry JsonCoding<SessionRegistry>::decode(const Json& value) {
  const Json& object = json::requireObject(value);
  // Tells a missing member from one that is present but not an object; both are refused, so even
  // an empty registry needs its two objects.
  const auto member = [&](const char* key) -> const Json& {
    const auto found = object.find(key);
    if (found == object.end()) {
      json::fail(DecodeError::Kind::keyNotFound, "No value associated with key \"" + std::string(key) + "\".");
    }
    return json::requireObject(*found);
  };
  SessionRegistry registry;
  for (const auto& [id, entryJson] : member("entries").items()) {
    AgentSession session = json::required<AgentSession>(entryJson, "session");
    // Look-ups go by key while sessions() reports session.id, so a mismatch would list a session
    // under an id that cannot find it.
    if (session.id != id) {
      json::fail(DecodeError::Kind::dataCorrupted,
                 "Session \"" + session.id + "\" is stored under another id \"" + id + "\".");
    }
    // Read as a list and turned into a set, so neither order nor repeats in the input matter.
    const auto ids = json::required<std::vector<std::string>>(entryJson, "newestActivityIDs");
    auto before = json::optional<std::string>(entryJson, "summaryBeforeWait");
    registry.entries_.emplace(id,
                              SessionRegistry::Entry{std::move(session), {ids.begin(), ids.end()}, std::move(before)});
  }
  for (const auto& [id, subAgents] : member("orphanSubAgents").items()) {
    registry.orphanSubAgents_.emplace(id, JsonCoding<std::vector<SubAgent>>::decode(subAgents));
  }
  return registry;
}

}  // namespace vessamire
