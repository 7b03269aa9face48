// A question an agent asks the user (multiple choice, plan approval or
// permission) in one normalised form, with hard caps on every text so it
// always fits the panel. The builders read agents' tool inputs; any
// malformed part voids the whole question.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"

namespace vessamire {

enum class AgentQuestionKind { question, plan, permission };
template <>
struct EnumNames<AgentQuestionKind> {
  static constexpr std::array<std::string_view, 3> names = {"question", "plan", "permission"};
};

struct AgentQuestion {
  using Kind = AgentQuestionKind;

  struct Option {
    std::string label;
    std::optional<std::string> description;
    bool operator==(const Option&) const = default;
  };

  struct Part {
    std::optional<std::string> header;
    std::string text;
    std::vector<Option> options;
    bool allowsMultiple = false;
    bool allowsFreeText = false;
    bool operator==(const Part&) const = default;
  };

  // Characters are user-perceived characters.
  struct Limits {
    static constexpr size_t parts = 6;
    static constexpr size_t options = 9;
    static constexpr long text = 2000;
    static constexpr long header = 40;
    static constexpr long label = 120;
    static constexpr long description = 400;
    static constexpr size_t planLines = 12;
    static constexpr long planText = 1200;
  };

  // How the entries of a tool input's "questions" list are read.
  struct InputShape {
    std::vector<std::string> textKeys;
    std::vector<std::string> multipleKeys;
    std::optional<std::string> freeTextKey;
    static InputShape claudeCode();
    static InputShape codex();
    static InputShape openCode();
  };

  Kind kind = Kind::question;
  std::vector<Part> parts;

  // None when `parts` is empty.
  static std::optional<AgentQuestion> make(Kind kind, std::vector<Part> parts);

  // "2 of 3" for the second of three parts; none for a single-part question
  // or an index out of range.
  std::optional<std::string> position(long partIndex) const;

  static std::optional<AgentQuestion> questions(const Json& input, const InputShape& shape);
  static std::optional<AgentQuestion> openCode(const Json& input);
  // "AskUserQuestion" and "ExitPlanMode"; any other tool gives none.
  static std::optional<AgentQuestion> claudeCode(std::string_view toolName, const Json& input);
  // A JSON string (at most 262144 bytes) is parsed first; the result must be an object.
  static std::optional<AgentQuestion> codex(const Json& arguments);
  // The names under which Codex offers the tool whose arguments `codex`
  // reads: a hook's tool name and a rollout's function call alike.
  static constexpr std::array<std::string_view, 4> codexToolNames = {
      "request_user_input", "request_user_input_async", "functions.request_user_input",
      "functions.request_user_input_async"};
  static bool isCodexQuestionTool(std::string_view name);
  static std::optional<AgentQuestion> plan(const Json* value);

  // The clipping rule: non-strings and blank texts give none; the text is
  // trimmed of white space and newlines and cut to `limit` characters.
  static std::optional<std::string> clipped(const Json* value, long limit);

  bool operator==(const AgentQuestion&) const = default;
};

template <>
struct JsonCoding<AgentQuestion::Option> {
  static Json encode(const AgentQuestion::Option& value);
  static AgentQuestion::Option decode(const Json& value);
};
template <>
struct JsonCoding<AgentQuestion::Part> {
  static Json encode(const AgentQuestion::Part& value);
  static AgentQuestion::Part decode(const Json& value);
};
template <>
struct JsonCoding<AgentQuestion> {
  static Json encode(const AgentQuestion& value);
  static AgentQuestion decode(const Json& value);
};

}  // namespace vessamire
