// When the island opens by itself because an agent asked the user something:
// once for each new question, only for questions asked since the app started
// and still fresh, and never later for a question first seen while opening
// was switched off. It also says when the last question it opened for has
// been settled (answered or gone). Its steps `Open` and `Settle` are the
// island events `questionAsked` and `questionSettled`.
//
// A plain value the app keeps and hands back, with the current questions and
// time, on every refresh.
//
//   if (auto step = opening.update(QuestionOpening::asks(sessions), now, enabled)) apply(*step);
#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/Time.h"
#include "Notifications/AttentionDecider.h"
#include "Sessions/AgentSession.h"

namespace vessamire {

class QuestionOpening {
 public:
  // One open question: a session, and when it asked. The same session
  // asking again later is another question.
  struct Ask {
    std::string sessionID;
    Time askedAt = 0;
    friend bool operator==(const Ask&, const Ask&) = default;
  };
  // A total order (NaN times sort last and equal to each other), so sets of
  // asks stay sound whatever times the sessions carry.
  struct AskOrder {
    bool operator()(const Ask& a, const Ask& b) const;
  };
  using Asks = std::set<Ask, AskOrder>;

  struct Open {
    std::string sessionID;
    friend bool operator==(const Open&, const Open&) = default;
  };
  struct Settle {
    friend bool operator==(const Settle&, const Settle&) = default;
  };
  using Step = std::variant<Open, Settle>;

  // Only `rules.maximumActivityAge` is used.
  QuestionOpening(Time launchedAt, AttentionDecider::Rules rules) : launchedAt_(launchedAt), rules_(rules) {}

  // The questions of the sessions waiting for the user, in the sessions'
  // order; agents whose waiting is only inferred (Grok Bot, Warp) never ask.
  static std::vector<Ask> asks(const std::vector<AgentSession>& sessions);

  // The current asks (duplicates count once). `Open` names the newest fresh
  // new ask (latest time, then the greater session id); `Settle` comes once,
  // when the last ask it opened for has gone.
  [[nodiscard]] std::optional<Step> update(const std::vector<Ask>& asking, Time now, bool isEnabled);

  Time launchedAt() const { return launchedAt_; }
  const AttentionDecider::Rules& rules() const { return rules_; }
  const Asks& known() const { return known_; }
  const Asks& openedFor() const { return openedFor_; }

  friend bool operator==(const QuestionOpening&, const QuestionOpening&) = default;

 private:
  Time launchedAt_;
  AttentionDecider::Rules rules_;
  Asks known_;
  Asks openedFor_;
};

}  // namespace vessamire
