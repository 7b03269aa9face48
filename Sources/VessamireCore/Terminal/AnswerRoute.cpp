/*
 * Picks the way an answer reaches an agent's terminal and puts the choice into words. The pane
 * match is consulted first, and the seat matters only when a match exists that is neither none,
 * ambiguous nor hosted. The result holds either a route that delivers or a reason, which
 * explanation turns into the card's sentence.
 */
#include "Terminal/AnswerRoute.h"

#include "Foundation/Overloaded.h"

namespace vessamire {

std::string explanation(const AnswerUnavailable& reason) {
  using U = AnswerUnavailable;
  // One handler per reason and no catch-all, so a new reason added to the variant fails to compile
  // until it has a sentence here.
  return std::visit(
      Overloaded{
          [](const U::NeedsAccessibility& needs) {
            return "To answer from here, let Lumbra press keys in " + std::string(terminalApp::displayName(needs.app)) +
                   ": allow it under Accessibility.";
          },
          [](const U::AgentNotInFront&) {
            return std::string("Something else is in front of the agent in its terminal. Answer there.");
          },
          [](const U::UnsupportedTerminal&) {
            return std::string("Lumbra cannot type into this terminal. Answer there.");
          },
          [](const U::Ambiguous&) {
            return std::string(
                "Several agents run in this folder, so Lumbra cannot tell which is asking. Answer in its terminal.");
          },
          [](const U::NoAgent&) {
            return std::string("Lumbra found no terminal for this session. Answer where it runs.");
          },
      },
      reason.value);
}

AnswerRoute AnswerRoute::route(const std::optional<PaneMatch>& match, const std::optional<TerminalSeat>& seat,
                               bool isAccessibilityGranted) {
  // An absent match is treated like an explicit none, and this test also makes the dereferences
  // below valid.
  if (!match || std::holds_alternative<PaneMatch::None>(match->value))
    return unavailableBecause(Unavailable::noAgent());
  if (std::holds_alternative<PaneMatch::Ambiguous>(match->value)) return unavailableBecause(Unavailable::ambiguous());
  // A hosted agent never falls through to the seat: if its pane is not in front, the answer is
  // refused even when the terminal could be scripted.
  if (const HostedTarget* target = match->target()) {
    if (target->isInForeground) return pane(target->pane.kind);
    return unavailableBecause(Unavailable::agentNotInFront());
  }
  // All three are needed before the foreground test, so a seat without a tty reports an
  // unsupported terminal even if it is also in the background.
  if (!seat || !seat->app || !seat->tty) return unavailableBecause(Unavailable::unsupportedTerminal());
  if (!seat->isInForeground) return unavailableBecause(Unavailable::agentNotInFront());
  switch (*seat->app) {
    case TerminalApp::ghostty:
    case TerminalApp::iTerm: return script(*seat->app);
    case TerminalApp::appleTerminal:
      // The permission matters only for this terminal; panes and scripted terminals are routed
      // without looking at it.
      if (isAccessibilityGranted) return keystrokes(TerminalApp::appleTerminal);
      return unavailableBecause(Unavailable::needsAccessibility(TerminalApp::appleTerminal));
  }
  // Reached only by an application value that no case above names.
  return unavailableBecause(Unavailable::unsupportedTerminal());
}

std::optional<std::string> AnswerRoute::destination() const {
  return std::visit(Overloaded{
                        [](const Pane& pane) -> std::optional<std::string> { return std::string(rawValue(pane.kind)); },
                        [](const Script& script) -> std::optional<std::string> {
                          return std::string(terminalApp::displayName(script.app));
                        },
                        [](const Keystrokes& keys) -> std::optional<std::string> {
                          return std::string(terminalApp::displayName(keys.app));
                        },
                        [](const Unavailable&) -> std::optional<std::string> { return std::nullopt; },
                    },
                    value);
}

std::optional<AnswerRoute::Unavailable> AnswerRoute::unavailable() const {
  if (const auto* reason = std::get_if<Unavailable>(&value)) return *reason;
  return std::nullopt;
}

}  // namespace vessamire
