// Which way an answer typed on the island can reach an agent's terminal:
// through the multiplexer pane that hosts it, through Ghostty's or iTerm2's
// scripting, by keystrokes into Terminal, or not at all, with the sentence
// the card shows then. Decided from the session's pane match and the
// agent's seat alone. Pure and total.
//
//   const auto route = AnswerRoute::route(match, seat, accessibilityGranted);
//   if (auto reason = route.unavailable()) card.text = explanation(*reason);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Terminal/HostedPane.h"
#include "Terminal/PaneMatch.h"
#include "Terminal/TerminalApp.h"
#include "Terminal/TerminalSeat.h"

namespace vessamire {

struct AnswerUnavailable {
  struct NeedsAccessibility {
    TerminalApp app = TerminalApp::appleTerminal;
    bool operator==(const NeedsAccessibility&) const = default;
  };
  struct AgentNotInFront {
    bool operator==(const AgentNotInFront&) const = default;
  };
  struct UnsupportedTerminal {
    bool operator==(const UnsupportedTerminal&) const = default;
  };
  struct Ambiguous {
    bool operator==(const Ambiguous&) const = default;
  };
  struct NoAgent {
    bool operator==(const NoAgent&) const = default;
  };
  using Case = std::variant<NeedsAccessibility, AgentNotInFront, UnsupportedTerminal, Ambiguous, NoAgent>;

  Case value;

  static AnswerUnavailable needsAccessibility(TerminalApp app) { return {NeedsAccessibility{app}}; }
  static AnswerUnavailable agentNotInFront() { return {AgentNotInFront{}}; }
  static AnswerUnavailable unsupportedTerminal() { return {UnsupportedTerminal{}}; }
  static AnswerUnavailable ambiguous() { return {Ambiguous{}}; }
  static AnswerUnavailable noAgent() { return {NoAgent{}}; }

  bool operator==(const AnswerUnavailable&) const = default;
};

// The card's sentence, e.g. "Lumbra found no terminal for this session.
// Answer where it runs."
std::string explanation(const AnswerUnavailable& reason);

struct AnswerRoute {
  using Unavailable = AnswerUnavailable;

  struct Pane {
    MultiplexerKind kind = MultiplexerKind::tmux;
    bool operator==(const Pane&) const = default;
  };
  struct Script {
    TerminalApp app = TerminalApp::ghostty;
    bool operator==(const Script&) const = default;
  };
  struct Keystrokes {
    TerminalApp app = TerminalApp::appleTerminal;
    bool operator==(const Keystrokes&) const = default;
  };
  using Case = std::variant<Pane, Script, Keystrokes, Unavailable>;

  Case value;

  static AnswerRoute pane(MultiplexerKind kind) { return {Pane{kind}}; }
  static AnswerRoute script(TerminalApp app) { return {Script{app}}; }
  static AnswerRoute keystrokes(TerminalApp app) { return {Keystrokes{app}}; }
  static AnswerRoute unavailableBecause(Unavailable reason) { return {std::move(reason)}; }

  // A hosted match decides by the pane alone (its agent in front or not);
  // a not-hosted one by the seat: no seat, application or device is an
  // unsupported terminal, a background agent is not in front, Ghostty and
  // iTerm2 are scripted, Terminal takes keystrokes once Accessibility is
  // granted. No match or `none` is noAgent; ambiguous is ambiguous.
  [[nodiscard]] static AnswerRoute route(const std::optional<PaneMatch>& match, const std::optional<TerminalSeat>& seat,
                                         bool isAccessibilityGranted);

  // Every route but an unavailable one.
  bool delivers() const { return !std::holds_alternative<Unavailable>(value); }
  // "herdr", "tmux", or the terminal's display name; none when unavailable.
  std::optional<std::string> destination() const;
  // The reason of an unavailable route.
  std::optional<Unavailable> unavailable() const;

  bool operator==(const AnswerRoute&) const = default;
};

}  // namespace vessamire
