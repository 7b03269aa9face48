// One alert for the user: a session waits for them, or a session finished a
// turn. Besides the data that identify the session, a notice renders its own
// title and body. A plain value, compared field by field.
//
//   AttentionNotice notice{"codex:a:1", "codex:a", AgentKind::codex, "app",
//                          attentionReason::TurnFinished{}, now};
//   notice.title();  // "Codex finished"
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Foundation/Time.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

namespace attentionReason {
// The session waits for the user; `text` is the agent's reason, if it gave one.
struct Question {
  std::optional<std::string> text;
  bool operator==(const Question&) const = default;
};
// The session finished a turn and is ready for the next prompt.
struct TurnFinished {
  bool operator==(const TurnFinished&) const = default;
};
}  // namespace attentionReason

struct AttentionNotice {
  using Reason = std::variant<attentionReason::Question, attentionReason::TurnFinished>;

  // The longest body message, in characters, taken from a reason text.
  static constexpr long questionLimit = 100;

  std::string id;         // the activity that raised the notice
  std::string sessionID;
  AgentKind kind = AgentKind::claudeCode;
  std::optional<std::string> projectName;
  Reason reason;
  Time occurredAt = 0;

  // The agent's display name and " needs you" or " finished".
  std::string title() const;
  // The message ("Ready for your next prompt", or the reason collapsed and
  // cut to `questionLimit` characters, "Waiting for your answer" when that
  // leaves nothing), after "<project>: " when the project name is not empty.
  std::string body() const;

  bool operator==(const AttentionNotice&) const = default;
};

}  // namespace vessamire
