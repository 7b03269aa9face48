// Choosing the way an answer reaches the agent, its destination and the
// card's sentences when there is none.
#include <gtest/gtest.h>

#include "Terminal/AnswerRoute.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace answerRouteTests {

// A pane target whose only variable parts are the ones the route depends on: the multiplexer, and
// whether the agent is in its pane's foreground.
HostedTarget paneTarget(MultiplexerKind kind, bool inForeground) {
  return HostedTarget{.pane = HostedPane{.host = "h", .kind = kind, .paneID = "%1"},
                      .agentPID = 300,
                      .agentStartedAt = 1,
                      .evidence = HostedTarget::Evidence::reported,
                      .isInForeground = inForeground};
}

// A seat with a device and, unless told otherwise, the agent in front. A nullopt `app` stands for
// a terminal application that is not one of the known ones.
TerminalSeat seatIn(std::optional<TerminalApp> app, bool inForeground = true) {
  return TerminalSeat{app, 100, 300, 1, "ttys004", inForeground};
}

TEST(AnswerRouteTest, Routes) {
  using U = AnswerUnavailable;
  // Complete but for its device. The route must turn it down although iTerm is supported and the
  // agent is in front.
  TerminalSeat noDevice = seatIn(TerminalApp::iTerm);
  noDevice.tty.reset();
  struct Case {
    const char* label;
    std::optional<PaneMatch> match;
    std::optional<TerminalSeat> seat;
    bool accessibility;
    AnswerRoute route;
  };
  // The match is judged first, and the seat counts only when the agent is not hosted in a pane. A
  // pane in the background is therefore refused even beside a perfect seat, because typing into
  // the seat would reach whatever the multiplexer shows. Among seats, an unsupported terminal is
  // reported before a background agent: the case with no application and no foreground gives
  // `unsupportedTerminal`. Accessibility decides only for Terminal, the one reached by keystrokes.
  const std::vector<Case> cases = {
      {"no match", std::nullopt, seatIn(TerminalApp::iTerm), true, AnswerRoute::unavailableBecause(U::noAgent())},
      {"none", PaneMatch::none(), seatIn(TerminalApp::iTerm), true, AnswerRoute::unavailableBecause(U::noAgent())},
      {"ambiguous", PaneMatch::ambiguous(), seatIn(TerminalApp::iTerm), true,
       AnswerRoute::unavailableBecause(U::ambiguous())},
      {"tmux pane", PaneMatch::hosted(paneTarget(MultiplexerKind::tmux, true)), std::nullopt, false,
       AnswerRoute::pane(MultiplexerKind::tmux)},
      {"herdr pane", PaneMatch::hosted(paneTarget(MultiplexerKind::herdr, true)), std::nullopt, false,
       AnswerRoute::pane(MultiplexerKind::herdr)},
      {"pane in the background, perfect seat", PaneMatch::hosted(paneTarget(MultiplexerKind::tmux, false)),
       seatIn(TerminalApp::iTerm), true, AnswerRoute::unavailableBecause(U::agentNotInFront())},
      {"no seat", PaneMatch::notHosted(), std::nullopt, true,
       AnswerRoute::unavailableBecause(U::unsupportedTerminal())},
      {"other application, background", PaneMatch::notHosted(), seatIn(std::nullopt, false), true,
       AnswerRoute::unavailableBecause(U::unsupportedTerminal())},
      {"no device", PaneMatch::notHosted(), noDevice, true, AnswerRoute::unavailableBecause(U::unsupportedTerminal())},
      {"background agent", PaneMatch::notHosted(), seatIn(TerminalApp::ghostty, false), true,
       AnswerRoute::unavailableBecause(U::agentNotInFront())},
      {"Ghostty", PaneMatch::notHosted(), seatIn(TerminalApp::ghostty), false,
       AnswerRoute::script(TerminalApp::ghostty)},
      {"iTerm", PaneMatch::notHosted(), seatIn(TerminalApp::iTerm), false, AnswerRoute::script(TerminalApp::iTerm)},
      {"Terminal", PaneMatch::notHosted(), seatIn(TerminalApp::appleTerminal), true,
       AnswerRoute::keystrokes(TerminalApp::appleTerminal)},
      {"Terminal without Accessibility", PaneMatch::notHosted(), seatIn(TerminalApp::appleTerminal), false,
       AnswerRoute::unavailableBecause(U::needsAccessibility(TerminalApp::appleTerminal))},
  };
  // The label is printed on failure, since the loop gives each case the same source line.
  for (const auto& c : cases) {
    EXPECT_EQ(AnswerRoute::route(c.match, c.seat, c.accessibility), c.route) << c.label;
  }
}

// Ties three accessors together: a route delivers exactly when it has a destination, and has a
// reason exactly when it has none. A new kind of route belongs in this table, so that the three
// cannot drift apart.
TEST(AnswerRouteTest, DestinationsAndReasons) {
  const AnswerRoute unavailable = AnswerRoute::unavailableBecause(AnswerUnavailable::ambiguous());
  const std::vector<std::pair<AnswerRoute, std::optional<std::string>>> cases = {
      {AnswerRoute::pane(MultiplexerKind::herdr), "herdr"},
      {AnswerRoute::pane(MultiplexerKind::tmux), "tmux"},
      {AnswerRoute::script(TerminalApp::ghostty), "Ghostty"},
      {AnswerRoute::script(TerminalApp::iTerm), "iTerm"},
      {AnswerRoute::keystrokes(TerminalApp::appleTerminal), "Terminal"},
      {unavailable, std::nullopt},
  };
  for (const auto& [route, destination] : cases) {
    EXPECT_EQ(route.destination(), destination);
    EXPECT_EQ(route.delivers(), destination.has_value());
    EXPECT_EQ(route.unavailable().has_value(), !destination.has_value());
  }
  // The loop only checks that a reason is there; this checks that it is the one the route was made
  // with.
  EXPECT_EQ(unavailable.unavailable(), AnswerUnavailable::ambiguous());
}

// The sentences are shown to the user, so a change of wording has to be made here too. Only the
// Accessibility one takes in the name of the application.
TEST(AnswerRouteTest, ExplanationsWordForWord) {
  using U = AnswerUnavailable;
  EXPECT_EQ(explanation(U::needsAccessibility(TerminalApp::appleTerminal)),
            "To answer from here, let Lumbra press keys in Terminal: allow it under Accessibility.");
  EXPECT_EQ(explanation(U::agentNotInFront()),
            "Something else is in front of the agent in its terminal. Answer there.");
  EXPECT_EQ(explanation(U::unsupportedTerminal()), "Lumbra cannot type into this terminal. Answer there.");
  EXPECT_EQ(explanation(U::ambiguous()),
            "Several agents run in this folder, so Lumbra cannot tell which is asking. Answer in its terminal.");
  EXPECT_EQ(explanation(U::noAgent()), "Lumbra found no terminal for this session. Answer where it runs.");
}

}  // namespace answerRouteTests
}  // namespace
}  // namespace vessamire
