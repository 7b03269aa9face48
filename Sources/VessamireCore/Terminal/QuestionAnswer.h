// How the user's choice on a question card becomes what the agent's
// terminal receives. Only Claude Code's single-part, single-choice
// questions of 1 to 8 options are answered by keys: the option's number
// (no Enter), or for a typed answer the number after the last option, the
// text and Enter. ReplyText cleans and bounds a typed reply first. Pure.
//
//   auto reply = ReplyText::prepared(typed);
//   if (!reply) card.hint = hint(reply.error());
//   else if (auto steps = QuestionAnswer::steps(forText, *reply, question, agent)) deliver(*steps);
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Enum.h"
#include "Foundation/Expected.h"
#include "Sessions/AgentKind.h"
#include "Sessions/AgentQuestion.h"
#include "Terminal/ReplyStep.h"

namespace vessamire {

namespace QuestionAnswer {

struct Limits {
  // Digits 1 to 8 choose options; one more digit picks the typed answer.
  static constexpr size_t options = 8;
};

// A `question` (not plan or permission) from Claude Code with exactly one
// part that allows one choice among 1 to 8 options.
[[nodiscard]] bool isAnswerable(const AgentQuestion& question, AgentKind agent);

// One keys step, the digit option + 1; none for an unanswerable question
// or an option out of range.
[[nodiscard]] std::optional<std::vector<ReplyStep>> stepsForOption(long option, const AgentQuestion& question,
                                                                   AgentKind agent);

// The digit after the last option, the text, Enter; none when the question
// is unanswerable, takes no typed answer, or the text is empty once made
// typable. The text is made typable here as well, so a line break or an
// escape in it can never press Enter or Escape in the agent's prompt.
[[nodiscard]] std::optional<std::vector<ReplyStep>> stepsForText(std::string_view text, const AgentQuestion& question,
                                                                 AgentKind agent);

}  // namespace QuestionAnswer

namespace ReplyText {

inline constexpr size_t maximumLength = 1000;  // UTF-8 bytes

enum class Refusal { empty, tooLong };

// The reply made typable (line breaks and tabs as spaces, other control
// characters dropped), trimmed of spaces and tabs; empty, or longer than
// `maximumLength` bytes, is refused.
[[nodiscard]] Expected<std::string, Refusal> prepared(std::string_view text);

}  // namespace ReplyText

template <>
struct EnumNames<ReplyText::Refusal> {
  static constexpr std::array<std::string_view, 2> names{"empty", "tooLong"};
};

// "Nothing to send", "Too long to send".
std::string_view hint(ReplyText::Refusal refusal);

}  // namespace vessamire
