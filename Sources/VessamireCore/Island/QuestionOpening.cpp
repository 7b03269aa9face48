/*
 * Compares the current questions with those of the previous refresh and reports at most one step.
 * update() treats an ask as new when it is absent from `known_` and the rules call it fresh;
 * `openedFor_` holds the asks whose departure leads to `Settle`.
 */
#include "Island/QuestionOpening.h"

#include <cmath>

namespace vessamire {

bool QuestionOpening::AskOrder::operator()(const Ask& a, const Ask& b) const {
  if (a.sessionID != b.sessionID) return a.sessionID < b.sessionID;
  const bool aNaN = std::isnan(a.askedAt);
  const bool bNaN = std::isnan(b.askedAt);
  // With a plain `<`, NaN would be equivalent to every time, which breaks the strict weak ordering
  // std::set requires.
  if (aNaN || bNaN) return !aNaN && bNaN;
  return a.askedAt < b.askedAt;
}

std::vector<QuestionOpening::Ask> QuestionOpening::asks(const std::vector<AgentSession>& sessions) {
  std::vector<Ask> result;
  for (const AgentSession& session : sessions) {
    if (session.status != SessionStatus::waitingForUser || agentKind::hasInferredStatus(session.kind)) continue;
    result.push_back({session.id, session.lastActivityAt});
  }
  return result;
}

std::optional<QuestionOpening::Step> QuestionOpening::update(const std::vector<Ask>& asking, Time now,
                                                             bool isEnabled) {
  Asks current(asking.begin(), asking.end());

  const Ask* newest = nullptr;
  std::vector<const Ask*> fresh;
  for (const Ask& ask : current) {
    if (known_.contains(ask) || !rules_.isFresh(ask.askedAt, launchedAt_, now)) continue;
    fresh.push_back(&ask);
    if (!newest || ask.askedAt > newest->askedAt ||
        (ask.askedAt == newest->askedAt && ask.sessionID > newest->sessionID))
      newest = &ask;
  }

  const bool hadOpened = !openedFor_.empty();
  std::erase_if(openedFor_, [&](const Ask& ask) { return !current.contains(ask); });

  std::optional<Step> step;
  if (isEnabled && newest) {
    // Records every fresh ask, not just the one named: if A and B arrive together and B is named,
    // B's departure alone gives no step, and `Settle` waits for A.
    for (const Ask* ask : fresh) openedFor_.insert(*ask);
    step = Open{newest->sessionID};
  } else if (hadOpened && openedFor_.empty()) {
    step = Settle{};
  }
  // Remembered even when opening is disabled, so switching it on later does not make a pending ask
  // new.
  known_ = std::move(current);
  return step;
}

}  // namespace vessamire
