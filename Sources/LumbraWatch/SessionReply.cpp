/*
 * Turns a user's choice into steps of keys and text, sends them to the pane that hosts the agent,
 * and reports the result as a refusal, a failure or a delivery. A plan is made first, from a
 * survey of the panes: it holds the route and, for a pane, the target. Delivery then runs its
 * checks, builds all the steps, confirms the target against a survey and only then sends. The
 * public methods differ just in which survey they use; the private overloads do the work.
 */
#include "SessionReply.h"

#include "Foundation/Expected.h"
#include "Foundation/Overloaded.h"
#include "Terminal/QuestionAnswer.h"
#include "Terminal/QuestionKeys.h"
#include "Terminal/ReplyGuard.h"
#include "Terminal/TerminalSeat.h"
#include "Terminal/TerminalTypingError.h"

namespace vessamire::watch {

namespace {

using Steps = std::vector<ReplyStep>;

// Carries no receipt, so a refusal leaves the card nothing to keep.
ReplyOutcome refused(std::string line) { return {ReplyOutcome::Result::refused, std::move(line), std::nullopt}; }

// What the card keeps after an attempt, and the line it shows now.
ReplyOutcome attempted(const AgentSession& session, AnswerReceipt::Outcome outcome, std::optional<std::string> to,
                       Time at) {
  // Read before the outcome is moved into the receipt, so the result does not rest on a moved-from
  // value.
  const bool sent = std::holds_alternative<AnswerReceipt::Sent>(outcome);
  // isAnswer is false when digits merely passed through to a session without a question. askedAt
  // ties the receipt to the session's last activity as it stood at this attempt.
  AnswerReceipt receipt{.outcome = std::move(outcome),
                        .isAnswer = session.question.has_value(),
                        .destination = std::move(to),
                        .at = at,
                        .askedAt = session.lastActivityAt};
  // The line is made while the receipt is still whole, because the return moves the receipt out.
  // Having no line gives an empty string.
  const auto line = receipt.line(agentKind::displayName(session.kind), at);
  return {sent ? ReplyOutcome::Result::delivered : ReplyOutcome::Result::failed, line ? line->text : std::string(),
          std::move(receipt)};
}

// In the words the terminal typers use for their own failures.
std::string reason(const MultiplexerError& error, const std::string& destination) {
  // Only Unavailable is told apart; any other error reads as a refusal, such as "tmux refused".
  if (std::holds_alternative<MultiplexerError::Unavailable>(error.value)) return "Could not reach " + destination;
  return destination + " refused";
}

// The keys and text that `choice` types, as the island's keys would give
// them on a card answered in the agent's terminal; else the sentence why not.
Expected<Steps, std::string> stepsFor(const AgentSession& session, const ReplyChoice& choice,
                                      const std::optional<std::string>& typed) {
  // For an option `typed` plays no part; the digit alone decides, through the card, whether it
  // picks an option or goes on as a plain key.
  if (const auto* option = std::get_if<ReplyChoice::Option>(&choice.value)) {
    const auto card = QuestionKeys::Card::typed(session.question, session.kind, /*delivers=*/true);
    const auto action = QuestionKeys::action(TerminalKey::digit(option->number), card);
    if (action) {
      if (const auto* chosen = std::get_if<QuestionKeys::Action::Option>(&action->value)) {
        // An Option action has to come from a card with a question, since the question is
        // dereferenced here.
        if (auto steps = QuestionAnswer::stepsForOption(chosen->index, *session.question, session.kind)) {
          return std::move(*steps);
        }
      } else if (const auto* key = std::get_if<QuestionKeys::Action::Key>(&action->value)) {
        return Steps{ReplyStep::keys({key->key})};
      }
    }
    // Reached when the digit has no action, when its action is neither an option nor a key, and
    // when the chosen option yields no steps.
    return SessionReply::noSuchOption(option->number);
  }
  // `typed` is the text already prepared by deliver, not the raw text inside `choice`.
  if (!session.question || !typed) return std::string(SessionReply::noTypedAnswer);
  if (auto steps = QuestionAnswer::stepsForText(*typed, *session.question, session.kind)) return std::move(*steps);
  return std::string(SessionReply::noTypedAnswer);
}

// Looks at every text step, not just the first step, because a digit key may come before the text.
// "-1" matches, "a-1" does not, and key steps are passed over.
bool beginsWithDash(const Steps& steps) {
  for (const ReplyStep& step : steps) {
    const auto* text = std::get_if<ReplyStep::Text>(&step.value);
    if (text && text->text.starts_with('-')) return true;
  }
  return false;
}

}  // namespace

std::string SessionReply::noSuchOption(long number) { return "There is no option " + std::to_string(number); }

SessionReply::Plan SessionReply::plan(const AgentSession& session, const std::vector<AgentSession>& sessions) const {
  return plan(PaneSurvey::take(surroundings_), session, sessions);
}

ReplyOutcome SessionReply::deliver(const Plan& plan, const AgentSession& session,
                                   const std::vector<AgentSession>& sessions, const ReplyChoice& choice) const {
  return deliver(plan, session, sessions, choice, nullptr);
}

ReplyOutcome SessionReply::answer(const AgentSession& session, const std::vector<AgentSession>& sessions,
                                  const ReplyChoice& choice) const {
  // One survey serves both halves. It lives until deliver returns, so handing over its address is
  // sound.
  const PaneSurvey survey = PaneSurvey::take(surroundings_);
  return deliver(plan(survey, session, sessions), session, sessions, choice, &survey);
}

SessionReply::Plan SessionReply::plan(const PaneSurvey& survey, const AgentSession& session,
                                      const std::vector<AgentSession>& sessions) const {
  const auto placements = survey.place(session, sessions);
  const auto found = placements.find(session.id);
  // A session the survey did not place still gets a route, worked out from no match and no seat,
  // and has no target.
  if (found == placements.end()) return {AnswerRoute::route(std::nullopt, std::nullopt, false), std::nullopt};
  const PaneMatcher::Placement& placement = found->second;
  std::optional<TerminalSeat> seat;
  // Without a placed agent there is no process to trace to a terminal, so the seat stays empty.
  if (placement.agent) seat = TerminalSeat::of(*placement.agent, survey.table());
  // Nothing on Linux lets a program press keys in another's window.
  Plan plan{AnswerRoute::route(placement.match, seat, /*isAccessibilityGranted=*/false), std::nullopt};
  // Stored by value, so the plan can outlive the local placements.
  if (const HostedTarget* target = placement.match.target()) plan.target = *target;
  return plan;
}

ReplyOutcome SessionReply::deliver(const Plan& plan, const AgentSession& session,
                                   const std::vector<AgentSession>& sessions, const ReplyChoice& choice,
                                   const PaneSurvey* current) const {
  // The checks run from here in a fixed order: status, text, route, steps. The first to fail
  // supplies the sentence, so an unusable text is reported before an unavailable route.
  if (session.status != SessionStatus::waitingForUser) return refused(notWaiting);
  std::optional<std::string> typed;
  if (const auto* text = std::get_if<ReplyChoice::Text>(&choice.value)) {
    auto prepared = ReplyText::prepared(text->text);
    if (!prepared) return refused(std::string(hint(prepared.error())));
    typed = std::move(*prepared);
  }
  // An unavailable route ends here; the visit below keeps a case for it because std::visit must
  // handle each alternative.
  if (const auto reason = plan.route.unavailable()) return refused(explanation(*reason));
  // All steps exist before the first is sent, so a choice that cannot be typed leaves the pane
  // untouched.
  auto steps = stepsFor(session, choice, typed);
  if (!steps) return refused(steps.error());
  // Taken once, before typing, and used for the receipt and its line. Without a clock the time is
  // 0.
  const Time now = surroundings_.clock ? surroundings_.clock() : 0;

  return std::visit(
      Overloaded{
          [&](const AnswerRoute::Pane& pane) -> ReplyOutcome {
            if (pane.kind == MultiplexerKind::herdr && beginsWithDash(*steps)) return refused(herdrLeadingDash);
            if (!plan.target) return refused(std::string(hint(ReplyRefusal::noLongerHosted)));
            std::optional<PaneSurvey> fresh;
            // `current` is still the survey parameter here; the match declared below hides it.
            // `fresh` sits outside the expression so that a survey taken now lives as long as the
            // reference.
            const PaneSurvey& survey = current ? *current : fresh.emplace(PaneSurvey::take(surroundings_));
            const auto placements = survey.place(session, sessions);
            std::optional<PaneMatch> current;
            if (const auto found = placements.find(session.id); found != placements.end()) {
              current = found->second.match;
            }
            // An empty match, when the session is no longer placed, also goes through the guard.
            // What follows uses the confirmed pane, not the planned one.
            const auto confirmed = ReplyGuard::confirm(*plan.target, current);
            if (!confirmed) return refused(std::string(hint(confirmed.error())));
            // The driver comes from the same survey that confirmed the pane; having none counts as
            // the agent no longer being hosted.
            const AgentMultiplexer* driver = survey.driver(confirmed->pane);
            if (!driver) return refused(std::string(hint(ReplyRefusal::noLongerHosted)));
            const std::string destination(executableName(pane.kind));
            // Steps go in order and stop at the first failure, with nothing taken back. If the
            // digit is accepted and the text fails, the digit stays typed and the Enter is not
            // sent.
            for (const ReplyStep& step : *steps) {
              const auto typedStep = std::visit(
                  Overloaded{[&](const ReplyStep::Text& text) { return driver->sendText(text.text, confirmed->pane); },
                             [&](const ReplyStep::Keys& keys) { return driver->send(keys.keys, confirmed->pane); }},
                  step.value);
              if (!typedStep) {
                return attempted(session, AnswerReceipt::Failed{reason(typedStep.error(), destination)}, destination,
                                 now);
              }
            }
            return attempted(session, AnswerReceipt::Sent{}, destination, now);
          },
          // The typers of these terminals run osascript, which Linux lacks:
          // they fail as unavailable before typing anything.
          [&](const AnswerRoute::Script& script) {
            // Counts as a failed attempt, not a refusal, so the card gets a receipt.
            return attempted(session, AnswerReceipt::Failed{hint(TerminalTypingError::unavailable(), script.app)},
                             plan.route.destination(), now);
          },
          [&](const AnswerRoute::Keystrokes& keystrokes) {
            return attempted(session,
                             AnswerReceipt::Failed{hint(TerminalTypingError::unavailable(), keystrokes.app)},
                             plan.route.destination(), now);
          },
          [&](const AnswerRoute::Unavailable& reason) { return refused(explanation(reason)); },
      },
      plan.route.value);
}

}  // namespace vessamire::watch
