// What a key pressed on the island means for the question card in front:
// Escape always dismisses; a card the host answers itself takes Enter (when
// it submits) or the digits of its options; a card answered in the agent's
// terminal picks options by digit when the question is answerable by keys,
// or passes Enter and digits 1-9 through when it is not, and takes nothing
// when no route delivers. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "Sessions/AgentKind.h"
#include "Sessions/AgentQuestion.h"
#include "Terminal/TerminalKey.h"

namespace vessamire::QuestionKeys {

// A key pressed on the island: a digit, Enter or Escape, the same keys a
// terminal takes.
using Press = TerminalKey;

struct Card {
  // A card the host answers itself.
  struct Held {
    long options = 0;
    bool submits = false;
    bool operator==(const Held&) const = default;
  };
  // A card answered by typing into the agent's terminal.
  struct Typed {
    std::optional<AgentQuestion> question;
    AgentKind agent = AgentKind::claudeCode;
    // The card's answer route delivers.
    bool delivers = false;
    bool operator==(const Typed&) const = default;
  };
  std::variant<Held, Typed> value;

  static Card held(long options, bool submits) { return {Held{options, submits}}; }
  static Card typed(const std::optional<AgentQuestion>& question, AgentKind agent, bool delivers) {
    Card card{Typed{}};
    auto& typed = std::get<Typed>(card.value);
    if (question) typed.question = *question;
    typed.agent = agent;
    typed.delivers = delivers;
    return card;
  }
  bool operator==(const Card&) const = default;
};

struct Action {
  struct Option {
    long index = 0;  // 0-based
    bool operator==(const Option&) const = default;
  };
  struct Key {
    TerminalKey key;
    bool operator==(const Key&) const = default;
  };
  struct Submit {
    bool operator==(const Submit&) const = default;
  };
  struct Dismiss {
    bool operator==(const Dismiss&) const = default;
  };
  std::variant<Option, Key, Submit, Dismiss> value;

  static Action option(long index) { return {Option{index}}; }
  static Action key(TerminalKey key) { return {Key{std::move(key)}}; }
  static Action submit() { return {Submit{}}; }
  static Action dismiss() { return {Dismiss{}}; }
  bool operator==(const Action&) const = default;
};

[[nodiscard]] std::optional<Action> action(const Press& press, const Card& card);

// Whether the card wants the island's number keys: a held card that submits
// or has options; a typed card whose route delivers.
[[nodiscard]] bool takesKeys(const Card& card);

}  // namespace vessamire::QuestionKeys
