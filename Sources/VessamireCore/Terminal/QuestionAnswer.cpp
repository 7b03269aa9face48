/*
 * Turns a choice or a typed reply into the key and text steps that answer a question prompt. Both
 * step builders go through isAnswerable first, so they can read the front part without checking
 * that there is one. ReplyText::prepared bounds a typed reply without looking at the question, and
 * hint words its refusals.
 */
#include "Terminal/QuestionAnswer.h"

namespace vessamire {

namespace QuestionAnswer {

bool isAnswerable(const AgentQuestion& question, AgentKind agent) {
  if (question.kind != AgentQuestion::Kind::question || agent != AgentKind::claudeCode) return false;
  if (question.parts.size() != 1) return false;
  const AgentQuestion::Part& part = question.parts.front();
  // With at most 8 options the number after the last one is at most 9, so every choice stays a
  // single digit key.
  return !part.allowsMultiple && !part.options.empty() && part.options.size() <= Limits::options;
}

std::optional<std::vector<ReplyStep>> stepsForOption(long option, const AgentQuestion& question, AgentKind agent) {
  // The sign is tested before the cast below, which would turn -1 into a huge size_t.
  if (!isAnswerable(question, agent) || option < 0) return std::nullopt;
  if (static_cast<size_t>(option) >= question.parts.front().options.size()) return std::nullopt;
  // Options count from 0 and the digits from 1: option 2 sends 3.
  return std::vector<ReplyStep>{ReplyStep::keys({TerminalKey::digit(option + 1)})};
}

std::optional<std::vector<ReplyStep>> stepsForText(std::string_view text, const AgentQuestion& question,
                                                   AgentKind agent) {
  if (!isAnswerable(question, agent) || !question.parts.front().allowsFreeText) return std::nullopt;
  std::string typable = typableText(text);
  if (typable.empty()) return std::nullopt;
  const auto afterLastOption = static_cast<int64_t>(question.parts.front().options.size()) + 1;
  return std::vector<ReplyStep>{ReplyStep::keys({TerminalKey::digit(afterLastOption)}),
                                ReplyStep::text(std::move(typable)), ReplyStep::keys({TerminalKey::enter()})};
}

}  // namespace QuestionAnswer

namespace ReplyText {

Expected<std::string, Refusal> prepared(std::string_view text) {
  const std::string typable = typableText(text);
  const std::string_view trimmed = trimmedSpacesAndTabs(typable);
  if (trimmed.empty()) return Refusal::empty;
  // Measured after trimming, so blanks around a reply don't use up its length.
  if (trimmed.size() > maximumLength) return Refusal::tooLong;
  return std::string(trimmed);
}

}  // namespace ReplyText

std::string_view hint(ReplyText::Refusal refusal) {
  switch (refusal) {
    case ReplyText::Refusal::empty: return "Nothing to send";
    case ReplyText::Refusal::tooLong: return "Too long to send";
  }
  return "Nothing to send";
}

}  // namespace vessamire
