/*
 * Overlays recorded answers on the sessions a caller passes in. Recording stores a copy of the
 * session with two times under its id; a presenting pass judges each session against its record,
 * rewrites a copy, then replaces the whole map with the records worth keeping. A pass therefore
 * changes state, and nextChange reads what it left to give the time for the next one.
 */
#include "Agents/AnsweredQuestions.h"

#include <algorithm>
#include <utility>

namespace vessamire {

void AnsweredQuestions::answered(const AgentSession& session, Time at) {
  note(session, at, at + timing_.acknowledgement);
}

// With both times equal there is no moment before acknowledgedUntil, so the session goes straight
// to the dismissed stage.
void AnsweredQuestions::answeredElsewhere(const AgentSession& session, Time at) { note(session, at, at); }

void AnsweredQuestions::note(const AgentSession& session, Time at, Time acknowledgedUntil) {
  if (session.status != SessionStatus::waitingForUser) return;
  answers_.insert_or_assign(session.id, Answer{session, at, acknowledgedUntil});
}

namespace {

// What one pass does with a session that has a recorded answer.
enum class Shown { unchanged, acknowledged, dismissed, stillAsking };
struct Verdict {
  Shown shown;
  bool keep;
};

}  // namespace

AnsweredQuestions::Presentation AnsweredQuestions::presenting(const std::vector<AgentSession>& sessions,
                                                              const std::set<std::string>& held, Time now) {
  if (answers_.empty()) return Presentation{sessions, {}, {}};

  Presentation presentation;
  presentation.sessions.reserve(sessions.size());
  std::map<std::string, Answer> kept;

  for (const AgentSession& session : sessions) {
    const auto found = answers_.find(session.id);
    if (found == answers_.end()) {
      presentation.sessions.push_back(session);
      continue;
    }
    const Answer& answer = found->second;
    // Compared against the end points themselves, so that `nextChange`
    // times are exactly the moments the verdict flips.
    const bool acknowledging = now < answer.acknowledgedUntil;
    // With the standard timing and an answer at 100, an unchanged question shows until 100.7,
    // reads as working until 106, and from 106 on counts as still asking.
    const bool patient = now < answer.at + timing_.patience;

    Verdict verdict{Shown::unchanged, false};
    // A held session also loses its record, so the answer has no effect once the session is no
    // longer held.
    if (held.count(session.id) > 0) {
      verdict = {Shown::unchanged, false};
    } else {
      switch (session.status) {
        case SessionStatus::ended: verdict = {Shown::unchanged, false}; break;
        case SessionStatus::waitingForUser:
          if (session.lastActivityAt != answer.asked.lastActivityAt) {
            verdict = {Shown::unchanged, false};  // the agent moved on and asks anew
          } else if (acknowledging) {
            verdict = {Shown::acknowledged, true};
          } else if (patient) {
            verdict = {Shown::dismissed, true};
          } else {
            verdict = {Shown::stillAsking, false};
          }
          break;
        case SessionStatus::working:
        case SessionStatus::idle:
          verdict = acknowledging ? Verdict{Shown::acknowledged, true} : Verdict{Shown::unchanged, false};
          break;
      }
    }

    AgentSession shown = session;
    switch (verdict.shown) {
      case Shown::unchanged: break;
      case Shown::acknowledged:
        // The agent may already have moved on, so the waiting look is restored from the copy taken
        // when the answer was recorded.
        shown.status = SessionStatus::waitingForUser;
        shown.question = answer.asked.question;
        shown.lastActivityAt = answer.asked.lastActivityAt;
        shown.lastActivitySummary = answer.asked.lastActivitySummary;
        break;
      case Shown::dismissed:
        shown.status = SessionStatus::working;
        shown.question.reset();
        presentation.dismissed.insert(session.id);
        break;
      case Shown::stillAsking: presentation.stillAsking.insert(session.id); break;
    }
    presentation.sessions.push_back(std::move(shown));
    // A record judged still asking is not kept, so stillAsking names a session in one pass per
    // answer.
    if (verdict.keep) kept.insert_or_assign(session.id, answer);
  }

  answers_ = std::move(kept);
  return presentation;
}

std::optional<Time> AnsweredQuestions::nextChange(Time t) const {
  std::optional<Time> earliest;
  for (const auto& [id, answer] : answers_) {
    // For an answer at 100, t = 100.5 gives 100.7 and t = 103 gives 106.
    const Time change = t < answer.acknowledgedUntil ? answer.acknowledgedUntil : answer.at + timing_.patience;
    if (!earliest || change < *earliest) earliest = change;
  }
  return earliest;
}

}  // namespace vessamire
