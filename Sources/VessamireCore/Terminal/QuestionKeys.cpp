/*
 * Maps a key press to an action for the card in front, or to nothing. Escape is settled before the
 * card is looked at; after that, held and typed cards take separate branches that share one digit
 * lookup.
 */
#include "Terminal/QuestionKeys.h"

#include "Terminal/QuestionAnswer.h"

namespace vessamire::QuestionKeys {

namespace {

// digit(k) with 1 <= k <= count gives option k - 1.
std::optional<Action> optionOfDigit(const Press& press, long count) {
  const auto* digit = std::get_if<Press::Digit>(&press.value);
  // The range is checked on the 64-bit number before it is cast to long; a count of 0 refuses
  // every digit.
  if (!digit || digit->number < 1 || digit->number > count) return std::nullopt;
  return Action::option(static_cast<long>(digit->number - 1));
}

}  // namespace

std::optional<Action> action(const Press& press, const Card& card) {
  if (std::holds_alternative<Press::Escape>(press.value)) return Action::dismiss();
  if (const auto* held = std::get_if<Card::Held>(&card.value)) {
    if (held->submits) {
      if (std::holds_alternative<Press::Enter>(press.value)) return Action::submit();
      return std::nullopt;
    }
    return optionOfDigit(press, held->options);
  }
  const auto& typed = std::get<Card::Typed>(card.value);
  if (!typed.delivers) return std::nullopt;
  if (typed.question && QuestionAnswer::isAnswerable(*typed.question, typed.agent)) {
    // isAnswerable has made sure that there is exactly one part, so front() is valid.
    return optionOfDigit(press, static_cast<long>(typed.question->parts.front().options.size()));
  }
  if (std::holds_alternative<Press::Enter>(press.value)) return Action::key(TerminalKey::enter());
  // Escape and Enter have returned by now, so only a digit is left and std::get cannot throw.
  const auto& digit = std::get<Press::Digit>(press.value);
  if (digit.number < 1 || digit.number > 9) return std::nullopt;
  return Action::key(TerminalKey::digit(digit.number));
}

bool takesKeys(const Card& card) {
  if (const auto* held = std::get_if<Card::Held>(&card.value)) return held->submits || held->options >= 1;
  return std::get<Card::Typed>(card.value).delivers;
}

}  // namespace vessamire::QuestionKeys
