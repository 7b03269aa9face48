/*
 * Turns a permission request from the hook into a question for the user, and the user's selections
 * back into the one-line JSON decision. `make` checks the input, sorts the tool into questions,
 * plan or other, and keeps the tool input and suggestions as JSON text. `reply` parses that text
 * again and reads the selections by option index, so the order in which options are built and the
 * order in which they are read must agree. Input or selections that do not fit give no value
 * instead of a guessed decision. `presenting` separately lays open prompts over a session list.
 */
#include "Prompts/PermissionPrompt.h"

#include <map>

#include "Foundation/JsonCoding.h"
#include "Foundation/Text.h"
#include "Prompts/PermissionRelay.h"
#include "Prompts/PlanFile.h"

namespace vessamire {

const PermissionPrompt::Limits PermissionPrompt::Limits::standard{};

namespace {

constexpr std::string_view sessionPrefix = "claude-code:";
constexpr std::string_view askUserQuestion = "AskUserQuestion";
constexpr std::string_view exitPlanMode = "ExitPlanMode";
constexpr std::string_view keepPlanningMessage = "The user wants to keep planning. Ask what to change in the plan.";
constexpr std::string_view declinedMessage =
    "The user declined this tool use in Lumbra. Do not retry it; ask the user what to do instead if you need it.";

using json::member;
using json::stringMember;

// The one index of an options selection, or none.
std::optional<long> singleOption(const PermissionPrompt::Selection& selection) {
  // A typed answer gives none as well, so plans and plain permissions can be decided by a listed
  // option alone.
  const auto* options = std::get_if<PermissionPrompt::Options>(&selection);
  if (!options || options->indexes.size() != 1) return std::nullopt;
  return *options->indexes.begin();
}

Json object(std::initializer_list<std::pair<const std::string, Json>> members) {
  Json result = Json::object();
  // Assigning by key means that a repeated key keeps its last value.
  for (const auto& [key, value] : members) result[key] = value;
  return result;
}

// The plan question of an ExitPlanMode request without a plan: Claude Code
// keeps the plan in a file that the session's transcript names. Without a
// readable plan file the question still stands, saying where the plan is.
std::optional<AgentQuestion> planOfFile(const Json& hook) {
  if (const std::string* transcript = stringMember(hook, "transcript_path"); transcript && !transcript->empty()) {
    if (const auto plan = PlanFile::text(*transcript)) {
      const Json text = *plan;
      // A plan text that yields no question falls through to the sentence below.
      if (auto question = AgentQuestion::plan(&text)) return question;
    }
  }
  const Json sentence = std::string(PermissionPrompt::planInTerminal);
  return AgentQuestion::plan(&sentence);
}

}  // namespace

// `reply` reads these by position: index 0 allows and index 1 denies. Reordering them without
// changing `reply` would turn a refusal into an approval.
const std::vector<AgentQuestion::Option>& PermissionPrompt::planOptions() {
  static const std::vector<AgentQuestion::Option> options = {
      {"Yes, start", "Leave plan mode and carry it out."},
      {"No, keep planning", std::nullopt},
  };
  return options;
}

// The order is the priority: `permissionPart` shows the first of these that holds more than white
// space. "description" comes last, so it becomes the text just when nothing more concrete is
// there.
const std::vector<std::string>& PermissionPrompt::describingKeys() {
  static const std::vector<std::string> keys = {"command", "file_path", "notebook_path", "path",   "url",
                                                "query",   "pattern",   "skill",         "prompt", "description"};
  return keys;
}

std::optional<PermissionPrompt> PermissionPrompt::make(std::string_view hookInput, Time receivedAt) {
  // Any process of the user can send a line: one nested deeper than the hook
  // ever sends would exhaust the stack when its tool input is copied and
  // written.
  const size_t deepest = PermissionRelay::Limits::standard.nestingDepth;
  if (PermissionRelay::nestingDepth(hookInput, deepest) > deepest) return std::nullopt;
  const auto parsed = json::parse(hookInput);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& hook = *parsed;

  const std::string* event = stringMember(hook, "hook_event_name");
  if (!event || *event != "PermissionRequest") return std::nullopt;
  const std::string* sessionID = stringMember(hook, "session_id");
  const std::string* toolName = stringMember(hook, "tool_name");
  if (!sessionID || sessionID->empty() || !toolName || toolName->empty()) return std::nullopt;

  const Json* inputMember = member(hook, "tool_input");
  // A missing input, or one that is not an object, becomes an empty object, because `reply`
  // refuses stored input of another type.
  const Json input = inputMember && inputMember->is_object() ? *inputMember : Json::object();
  const Json* suggestionsMember = member(hook, "permission_suggestions");
  // An empty list counts as no suggestions, so the option to stop asking is not offered with
  // nothing to send back for it.
  const bool hasSuggestions = suggestionsMember && suggestionsMember->is_array() && !suggestionsMember->empty();

  Tool tool;
  std::optional<AgentQuestion> question;
  if (*toolName == askUserQuestion) {
    question = AgentQuestion::claudeCode(*toolName, input);
    // The selected indexes are later looked up in the raw input, so a question whose parts or
    // options differ in number from the input is refused here.
    if (!question || !matches(*question, input)) return std::nullopt;
    tool = Questions{};
  } else if (*toolName == exitPlanMode) {
    question = AgentQuestion::claudeCode(*toolName, input);
    if (!question) question = planOfFile(hook);
    if (!question || question->parts.empty()) return std::nullopt;
    // Replaces whatever options the plan question came with, so that the indexes mean what `reply`
    // expects.
    question->parts.front().options = planOptions();
    tool = Plan{};
  } else {
    question = AgentQuestion{AgentQuestion::Kind::permission, {permissionPart(*toolName, input, hasSuggestions)}};
    tool = Other{*toolName};
  }

  PermissionPrompt prompt;
  // `presenting` finds a prompt's session by comparing this whole string with the session's id, so
  // the prefix must be the one used there.
  prompt.sessionID = std::string(sessionPrefix) + *sessionID;
  prompt.tool = std::move(tool);
  prompt.question = std::move(*question);
  prompt.receivedAt = receivedAt;
  // Stores the input as normalised above, not the hook's raw text. `reply` later sends it back for
  // plans and questions.
  prompt.toolInput = json::write(input);
  if (hasSuggestions) prompt.suggestions = json::write(*suggestionsMember);
  return prompt;
}

// With a command "ls" and a description "List files", the text is "ls" and "Yes" carries "List
// files". A value of white space alone is passed over for the next key, and with no usable value
// the text names the tool.
AgentQuestion::Part PermissionPrompt::permissionPart(std::string_view toolName, const Json& input, bool offersAlways) {
  std::optional<std::string> text;
  for (const auto& key : describingKeys()) {
    if (const std::string* value = stringMember(input, key)) {
      const auto trimmed = text::trimWhiteSpaceAndNewlines(*value);
      if (!trimmed.empty()) {
        text = std::string(trimmed);
        break;
      }
    }
  }
  if (!text) text = "Use " + std::string(toolName);

  std::optional<std::string> yesDescription;
  // The description goes beside "Yes" just for inputs with a command; for others it may already
  // serve as the text.
  if (stringMember(input, "command")) {
    if (const std::string* description = stringMember(input, "description")) yesDescription = *description;
  }
  std::vector<AgentQuestion::Option> options = {{"Yes", yesDescription}};
  // Makes three options instead of two. `reply` uses that count to tell this option from "No" at
  // index 1.
  if (offersAlways) options.push_back({"Yes, and don't ask again", "As Claude Code suggests for this."});
  options.push_back({"No", std::nullopt});

  const std::string header = displayName(toolName);
  return AgentQuestion::Part{std::string(text::prefixCharacters(header, static_cast<size_t>(Limits::standard.header))),
                             text::truncated(*text, Limits::standard.text), std::move(options), false, false};
}

// Splits the name at double underscores: "mcp__files__read__all" gives "mcp", "files", "read" and
// "all", and becomes "files: read__all". Names with another first piece, or with no more than two
// pieces, such as "mcp__files", come back unchanged.
std::string PermissionPrompt::displayName(std::string_view toolName) {
  constexpr std::string_view separator = "__";
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t at = toolName.find(separator); at != std::string_view::npos; at = toolName.find(separator, start)) {
    pieces.push_back(toolName.substr(start, at - start));
    start = at + separator.size();
  }
  pieces.push_back(toolName.substr(start));
  if (pieces.size() <= 2 || pieces.front() != "mcp") return std::string(toolName);

  std::string name = std::string(pieces[1]) + ": ";
  for (size_t i = 2; i < pieces.size(); ++i) {
    // Puts back the separators inside the tool's own part; the first piece of that part follows
    // the colon directly.
    if (i > 2) name += separator;
    name += pieces[i];
  }
  return name;
}

// Compares counts, not wording: the number of questions, then the number of options in each. That
// is what index lookups in `answers` rely on.
bool PermissionPrompt::matches(const AgentQuestion& question, const Json& input) {
  const Json* questions = member(input, "questions");
  if (!questions || !questions->is_array() || questions->size() != question.parts.size()) return false;
  for (size_t i = 0; i < question.parts.size(); ++i) {
    const Json* options = member((*questions)[i], "options");
    if (!options || !options->is_array() || options->size() != question.parts[i].options.size()) return false;
  }
  return true;
}

// Builds an object from question text to answer text. One selection that does not fit its question
// voids the whole result, so a partly answered set is not sent.
std::optional<Json> PermissionPrompt::answers(const std::vector<Selection>& selections, const Json& input) const {
  const Json* listed = member(input, "questions");
  const Json questions = listed && listed->is_array() ? *listed : Json::array();
  Json result = Json::object();
  for (size_t i = 0; i < selections.size(); ++i) {
    if (i >= questions.size()) return std::nullopt;
    const Json& entry = questions[i];
    const std::string* questionText = stringMember(entry, "question");
    const Json* options = member(entry, "options");
    if (!questionText || !options || !options->is_array()) return std::nullopt;
    const AgentQuestion::Part* part = i < question.parts.size() ? &question.parts[i] : nullptr;

    std::string answer;
    if (const auto* typed = std::get_if<Text>(&selections[i])) {
      // The decision line must stay valid JSON whatever the app hands in.
      const std::string repaired = text::repairUTF8(typed->text);
      const auto trimmed = text::trimWhiteSpaceAndNewlines(repaired);
      if (!part || !part->allowsFreeText || trimmed.empty()) return std::nullopt;
      answer = std::string(trimmed);
    } else {
      const auto& indexes = std::get<Options>(selections[i]).indexes;
      // An empty selection is no answer, and several indexes need a part that allows them.
      if (indexes.empty() || (indexes.size() > 1 && (!part || !part->allowsMultiple))) return std::nullopt;
      bool first = true;
      for (const long index : indexes) {  // a set: ascending already
        // Checked against the raw input's options, because the label is taken from there. With
        // labels "Red", "Green" and "Blue", the indexes 0 and 2 give "Red, Blue".
        if (index < 0 || static_cast<size_t>(index) >= options->size()) return std::nullopt;
        const std::string* label = stringMember((*options)[static_cast<size_t>(index)], "label");
        if (!label) return std::nullopt;
        if (!first) answer += ", ";
        answer += *label;
        first = false;
      }
    }
    result[*questionText] = answer;
  }
  return result;
}

std::optional<std::string> PermissionPrompt::reply(const std::vector<Selection>& selections) const {
  // Asks for one selection per part and at least one, which is what makes the `front()` calls
  // below valid.
  if (selections.size() != question.parts.size() || selections.empty()) return std::nullopt;
  const auto input = json::parse(toolInput);
  if (!input || !input->is_object()) return std::nullopt;

  const auto decision = std::visit(
      [&](const auto& kind) -> std::optional<Json> {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, Plan>) {
          const auto index = singleOption(selections.front());
          // When no single option was chosen, `index` is empty and equals neither 0 nor 1, so the
          // result is none.
          if (index == 0) return object({{"behavior", "allow"}, {"updatedInput", *input}});
          if (index == 1) return object({{"behavior", "deny"}, {"message", keepPlanningMessage}});
          return std::nullopt;
        } else if constexpr (std::is_same_v<Kind, Other>) {
          const auto index = singleOption(selections.front());
          if (!index) return std::nullopt;
          // With three options, 0 allows, 1 allows with the suggested permissions and 2 denies.
          // With two, 1 is the last index and denies.
          const long optionCount = static_cast<long>(question.parts.front().options.size());
          if (*index == 0) return object({{"behavior", "allow"}});
          if (*index == 1 && optionCount == 3) {
            const auto parsed = suggestions ? json::parse(*suggestions) : std::nullopt;
            // Suggestions that are missing or do not parse give no reply, not a plain approval
            // that would drop the user's wish to stop being asked.
            if (!parsed) return std::nullopt;
            return object({{"behavior", "allow"}, {"updatedPermissions", *parsed}});
          }
          if (*index == optionCount - 1) return object({{"behavior", "deny"}, {"message", declinedMessage}});
          return std::nullopt;
        } else {
          const auto answered = answers(selections, *input);
          if (!answered) return std::nullopt;
          Json updated = *input;
          // Replaces an "answers" member the input may already hold; the other members go back as
          // stored.
          updated["answers"] = *answered;
          return object({{"behavior", "allow"}, {"updatedInput", std::move(updated)}});
        }
      },
      tool);
  if (!decision) return std::nullopt;
  return output(*decision);
}

std::optional<std::string> PermissionPrompt::output(const Json& decision) {
  const Json line = object(
      {{"hookSpecificOutput", object({{"hookEventName", "PermissionRequest"}, {"decision", decision}})}});
  // The one writer sorts keys at every level, writes no white space and
  // leaves "/" as it is; JSON strings never hold a raw line feed.
  return json::write(line, {.pretty = false, .escapeSlashes = false});
}

// True when picking `option` completes the reply by itself: a single part that takes one choice,
// and an index that exists. With several parts or multiple choice, more selections may follow.
bool PermissionPrompt::answersAtOnce(long option) const {
  if (question.parts.size() != 1) return false;
  const auto& part = question.parts.front();
  return !part.allowsMultiple && option >= 0 && static_cast<size_t>(option) < part.options.size();
}

std::string PermissionPrompt::summary() const {
  return std::visit(
      [](const auto& kind) -> std::string {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, Questions>) return "Question for you";
        else if constexpr (std::is_same_v<Kind, Plan>) return "Plan ready for review";
        else return "Asks to use " + displayName(kind.toolName);
      },
      tool);
}

std::vector<AgentSession> PermissionPrompt::presenting(std::vector<AgentSession> sessions,
                                                       const std::vector<PermissionPrompt>& prompts) {
  if (prompts.empty()) return sessions;
  // The earliest prompt of each session; of equal dates, the first listed.
  std::map<std::string, const PermissionPrompt*> earliest;
  for (const auto& prompt : prompts) {
    // The map holds pointers into `prompts`, which outlives it and is not changed here.
    auto [slot, inserted] = earliest.try_emplace(prompt.sessionID, &prompt);
    // The strict comparison keeps the earlier listed prompt when the dates are equal.
    if (!inserted && prompt.receivedAt < slot->second->receivedAt) slot->second = &prompt;
  }
  for (auto& session : sessions) {
    const auto found = earliest.find(session.id);
    // An ended session stays as it is, even with a prompt still open for it.
    if (found == earliest.end() || session.status == SessionStatus::ended) continue;
    const PermissionPrompt& prompt = *found->second;
    // A session already waiting keeps its own time and summary and just receives the question
    // below.
    if (session.status != SessionStatus::waitingForUser) {
      session.status = SessionStatus::waitingForUser;
      // Taking the later date keeps an older prompt from moving the session's last activity back.
      session.lastActivityAt = std::max(session.lastActivityAt, prompt.receivedAt);
      session.lastActivitySummary = prompt.summary();
    }
    session.question = prompt.question;
  }
  return sessions;
}

}  // namespace vessamire
