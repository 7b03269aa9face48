// Answers a session's open question from lumbra-watch: an option chosen by
// its number, or a typed text, typed into the multiplexer pane (tmux or
// Herdr) that hosts the session's agent. The way is the library's: pane
// matching finds the agent's pane, the answer route decides whether an
// answer can go there, the question's keys are the digit of the option
// (no Enter) or the digit after the last option, the text and Enter, and
// the reply guard checks once more, just before typing, that the same
// agent still holds the pane's foreground. Only a session waiting for the
// user is answered; where keys cannot answer its question (a plan, another
// agent's question, no question at all), digits 1-9 pass through as keys,
// as the island's keys would. Planning and delivering each take a survey
// of the panes (PaneSurvey.h), so both block while tmux or herdr run.
//
// Guarantees: every refusal is decided before the first key is typed, and
// then nothing is typed; its line is the library's own sentence where the
// library has one ("Agent is not in front", "Several agents run in this
// folder, so Lumbra cannot tell which is asking. Answer in its terminal.",
// "Nothing to send", ...). On Linux only panes take answers: a session in
// a terminal window is refused as its route says, and a route to Ghostty,
// iTerm or Terminal fails as their typers do without osascript ("Could not
// reach Ghostty"). A delivered answer should be recorded with
// AnsweredQuestions::answered(session, receipt->at).
//
//   SessionReply reply(Surroundings::machine(environment, home));
//   show(reply.answer(session, sessions, ReplyChoice::option(2)).line);
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "PaneSurvey.h"
#include "Sessions/AgentSession.h"
#include "Terminal/AnswerReceipt.h"
#include "Terminal/AnswerRoute.h"
#include "Terminal/PaneMatch.h"

namespace vessamire::watch {

struct ReplyChoice {
  // The option's number as shown and pressed: 1 for the first.
  struct Option {
    long number = 0;
    bool operator==(const Option&) const = default;
  };
  // A reply of the user's own; cleaned and bounded before it is typed.
  struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
  };
  std::variant<Option, Text> value;

  static ReplyChoice option(long number) { return {Option{number}}; }
  static ReplyChoice text(std::string text) { return {Text{std::move(text)}}; }
  bool operator==(const ReplyChoice&) const = default;
};

struct ReplyOutcome {
  enum class Result {
    delivered,  // every key was typed into the pane
    refused,    // nothing was typed
    failed,     // the multiplexer or the terminal did not take the keys
  };
  Result result = Result::refused;
  // The line to show: "Sent to Claude Code in tmux."; a refusal's sentence;
  // "Not sent: tmux refused. Try again, or answer in the terminal.".
  std::string line;
  // For a delivered or failed attempt: what the card keeps (its later line
  // says whether the agent is still asking).
  std::optional<AnswerReceipt> receipt;

  bool operator==(const ReplyOutcome&) const = default;
};

class SessionReply {
 public:
  // The way an answer would take now, for showing beforehand and for the
  // guard's check when the answer is delivered.
  struct Plan {
    AnswerRoute route;
    // The pane and agent chosen for a pane route.
    std::optional<HostedTarget> target;
    bool operator==(const Plan&) const = default;
  };

  explicit SessionReply(Surroundings surroundings) : surroundings_(std::move(surroundings)) {}

  // `sessions`: every session shown (others' claims on agents count);
  // `session` is added when missing.
  [[nodiscard]] Plan plan(const AgentSession& session, const std::vector<AgentSession>& sessions) const;

  // Delivers `choice` the way `plan` found, after the guard's check against
  // a fresh look at the panes.
  [[nodiscard]] ReplyOutcome deliver(const Plan& plan, const AgentSession& session,
                                     const std::vector<AgentSession>& sessions, const ReplyChoice& choice) const;

  // plan, then deliver, on one look at the panes: planned and typed at
  // once, there is nothing for the guard to catch in between.
  [[nodiscard]] ReplyOutcome answer(const AgentSession& session, const std::vector<AgentSession>& sessions,
                                    const ReplyChoice& choice) const;

  // This program's own sentences, where the library has none.
  static constexpr const char* notWaiting = "The agent is not waiting for an answer";
  static constexpr const char* noTypedAnswer = "This question takes no typed answer";
  // "There is no option 7".
  static std::string noSuchOption(long number);
  // herdr's send-text reads a leading "-" as an option.
  static constexpr const char* herdrLeadingDash = "Herdr cannot type a reply that begins with \"-\"";

 private:
  Plan plan(const PaneSurvey& survey, const AgentSession& session, const std::vector<AgentSession>& sessions) const;
  // `current` is the look at the panes the guard checks against; none takes
  // a fresh one, only when the route is a pane.
  ReplyOutcome deliver(const Plan& plan, const AgentSession& session, const std::vector<AgentSession>& sessions,
                       const ReplyChoice& choice, const PaneSurvey* current) const;

  Surroundings surroundings_;
};

}  // namespace vessamire::watch
