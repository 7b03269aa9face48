// What the question card says after an attempt to send: the outcome (sent,
// or failed with the host's one-line reason), where it went and when, and
// whether it answered a question asked at a given time. A sent answer is
// "settling" for six seconds; after that, while the question is still open
// (the caller's check, through `isFor`), the card says the agent is still
// asking. Plain value; pure.
//
//   if (auto line = receipt.line("Codex", now)) card.footer = line->text;
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Time.h"

namespace vessamire {

struct AnswerReceipt {
  struct Failed {
    std::string reason;
    bool operator==(const Failed&) const = default;
  };
  struct Sent {
    bool operator==(const Sent&) const = default;
  };
  using Outcome = std::variant<Failed, Sent>;

  struct Line {
    std::string text;
    bool isFailure = false;
    bool operator==(const Line&) const = default;
  };

  // Seconds a sent answer counts as settling.
  static constexpr double settleTime = 6.0;
  // Seconds the host shows its acknowledgement; nothing here reads it.
  static constexpr double acknowledgementTime = 0.7;

  Outcome outcome = Sent{};
  bool isAnswer = false;
  // As AnswerRoute::destination gives it.
  std::optional<std::string> destination;
  Time at = 0;
  std::optional<Time> askedAt;

  // `askedAt` equals `questionAskedAt` (absent only equals absent).
  bool isFor(std::optional<Time> questionAskedAt) const { return askedAt == questionAskedAt; }
  // A sent answer less than `settleTime` old.
  bool isSettling(Time now) const;
  // "Not sent: <reason>. Try again, or answer in the terminal."; "Sent to
  // <agent> in <destination>."; after settling, for an answer, "Sent to
  // <destination>, but <agent> is still asking. Try again, or answer in the
  // terminal."; none for a settled send that answered nothing.
  std::optional<Line> line(std::string_view agent, Time now) const;

  bool operator==(const AnswerReceipt&) const = default;
};

}  // namespace vessamire
