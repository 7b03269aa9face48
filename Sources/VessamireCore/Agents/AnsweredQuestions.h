// Bridges the moment between the user answering an agent's question in the
// app and the agent's own records showing it. It remembers, per session,
// that an answer was given and when, and rewrites the sessions the registry
// presents: first the question stays on show while the answer is taken,
// then the session reads as working until the agent moves on or patience
// runs out, when the session is shown unchanged again and reported as still
// asking. No I/O and no timers: the host calls `presenting` at the times
// `nextChange` gives.
//
//   AnsweredQuestions answers;
//   answers.answered(session, now);
//   auto shown = answers.presenting(registry.sessions(), {}, now);
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Sessions/AgentSession.h"

namespace vessamire {

class AnsweredQuestions {
 public:
  struct Timing {
    // How long after an answer in the app the question stays on show.
    double acknowledgement = 0.7;
    // How long after an answer the session may still read as waiting
    // before it is shown as asking again.
    double patience = 6;
    static const Timing standard;
    bool operator==(const Timing&) const = default;
  };

  struct Presentation {
    // The input sessions, same order and count, some rewritten.
    std::vector<AgentSession> sessions;
    // Shown as working because their answer is still awaited.
    std::set<std::string> dismissed;
    // Patience ran out while still waiting on the answered question.
    std::set<std::string> stillAsking;
    bool operator==(const Presentation&) const = default;
  };

  explicit AnsweredQuestions(Timing timing = Timing::standard) : timing_(timing) {}

  const Timing& timing() const { return timing_; }
  bool isEmpty() const { return answers_.empty(); }

  // Records an answer to a session waiting for the user, as presented now;
  // a session in any other status records nothing. A later answer replaces
  // an earlier one.
  void answered(const AgentSession& session, Time at);
  // The same, for an answer given outside the app: no acknowledgement period.
  void answeredElsewhere(const AgentSession& session, Time at);

  // Rewrites `sessions` (in display order) for `now`, leaving the ids in
  // `held` alone, and forgets the answers that no longer matter, including
  // those of sessions not in the list.
  [[nodiscard]] Presentation presenting(const std::vector<AgentSession>& sessions,
                                        const std::set<std::string>& held, Time now);

  // The earliest time at which `presenting` may give a different result
  // (possibly before `t` when a patience has run out unseen); none when no
  // answer is recorded.
  std::optional<Time> nextChange(Time t) const;

  bool operator==(const AnsweredQuestions&) const = default;

 private:
  struct Answer {
    AgentSession asked;
    Time at = 0;
    Time acknowledgedUntil = 0;
    bool operator==(const Answer&) const = default;
  };

  void note(const AgentSession& session, Time at, Time acknowledgedUntil);

  Timing timing_;
  std::map<std::string, Answer> answers_;
};

inline const AnsweredQuestions::Timing AnsweredQuestions::Timing::standard{};

}  // namespace vessamire
