// One Claude Code permission request waiting for the user's choice: the
// question the app shows in place of Claude Code's own prompt, and the
// decision line the user's choice becomes. Building and deciding give
// nothing, never an error, for input they cannot use.
//
//   auto prompt = PermissionPrompt::make(requestLine, now);
//   auto line = prompt->reply({PermissionPrompt::Options{{0}}});  // {"hookSpecificOutput":{...}}
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Sessions/AgentQuestion.h"
#include "Sessions/AgentSession.h"

namespace vessamire {

struct PermissionPrompt {
  // Which kind of request this is.
  struct Other {
    std::string toolName;  // as sent
    bool operator==(const Other&) const = default;
  };
  struct Questions {  // "AskUserQuestion"
    bool operator==(const Questions&) const = default;
  };
  struct Plan {  // "ExitPlanMode"
    bool operator==(const Plan&) const = default;
  };
  using Tool = std::variant<Other, Questions, Plan>;

  // The user's answer to one part of the question.
  struct Options {
    std::set<long> indexes;  // zero-based
    bool operator==(const Options&) const = default;
  };
  struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
  };
  using Selection = std::variant<Options, Text>;

  std::string sessionID;  // "claude-code:" and the hook's session id
  Tool tool;
  AgentQuestion question;
  Time receivedAt = 0;
  std::string toolInput;                   // compact JSON object
  std::optional<std::string> suggestions;  // compact JSON array, never empty

  // The text of a plan question when the plan cannot be read.
  static constexpr std::string_view planInTerminal = "The plan is in Claude Code's terminal.";

  // From the raw PermissionRequest hook input; none for anything else,
  // including a line nested deeper than the hook ever sends
  // (PermissionRelay::Limits). An ExitPlanMode request without a plan
  // still makes its question: the plan file that the transcript at
  // "transcript_path" names (PlanFile) is read for its text, else the text
  // is `planInTerminal`; its decisions are those of a plan sent inline.
  [[nodiscard]] static std::optional<PermissionPrompt> make(std::string_view hookInput, Time receivedAt);

  // One selection per question part, in order: the decision line (compact
  // JSON, keys sorted, slashes not escaped, no line feed), or none when the
  // selections do not make a decision.
  [[nodiscard]] std::optional<std::string> reply(const std::vector<Selection>& selections) const;

  // True when choosing this option alone completes the prompt.
  bool answersAtOnce(long option) const;

  // One line for lists and notifications.
  std::string summary() const;

  // The sessions, each with the wait of its earliest pending prompt shown.
  static std::vector<AgentSession> presenting(std::vector<AgentSession> sessions,
                                              const std::vector<PermissionPrompt>& prompts);

  // "mcp__server__tool" shows as "server: tool"; other names unchanged.
  static std::string displayName(std::string_view toolName);
  // The one part of a permission question about `toolName`.
  static AgentQuestion::Part permissionPart(std::string_view toolName, const Json& input, bool offersAlways);
  // Whether a question built from an "AskUserQuestion" input lines up with
  // it part for part and option for option.
  static bool matches(const AgentQuestion& question, const Json& input);
  // The answers object of an "AskUserQuestion" decision, or none.
  std::optional<Json> answers(const std::vector<Selection>& selections, const Json& input) const;
  // The decision line around a decision object.
  static std::optional<std::string> output(const Json& decision);

  static const std::vector<AgentQuestion::Option>& planOptions();
  static const std::vector<std::string>& describingKeys();

  struct Limits {
    long text = 2000;
    long header = 40;
    static const Limits standard;
  };

  bool operator==(const PermissionPrompt&) const = default;
};

}  // namespace vessamire
