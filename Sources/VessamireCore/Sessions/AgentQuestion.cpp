/*
 * Turns the tool inputs of three agents into one question form and converts that form to and from
 * JSON. The agent-specific builders choose an input shape and hand over to `questions`, which
 * reads each list entry with `part` and each choice with `option`; one failure there voids the
 * whole result. Plans take a separate path that splits the text into lines, lifts out a heading
 * and shortens the rest. Both paths end in `make`, which refuses an empty list of parts. There is
 * no shared state, so calls may come in any order.
 */
#include "Sessions/AgentQuestion.h"

#include <algorithm>

#include "Foundation/JsonCoding.h"
#include "Foundation/Text.h"

namespace vessamire {

namespace {

// Counted in bytes, unlike the two plan limits below, which count user-perceived characters.
constexpr size_t codexArgumentsLimit = 262144;
constexpr size_t planCharacterLimit = 65536;
constexpr size_t planHeadingLimit = 80;

using json::member;

// A choice may be a bare string, such as "Yes", or an object with a label and a description.
// Without a usable label the result is none, which makes `part` fail too. A missing, blank or
// non-string description is merely left out.
std::optional<AgentQuestion::Option> option(const Json& value) {
  if (value.is_string()) {
    if (auto label = AgentQuestion::clipped(&value, AgentQuestion::Limits::label)) {
      return AgentQuestion::Option{*label, std::nullopt};
    }
    return std::nullopt;
  }
  if (!value.is_object()) return std::nullopt;
  auto label = AgentQuestion::clipped(member(value, "label"), AgentQuestion::Limits::label);
  if (!label) return std::nullopt;
  return AgentQuestion::Option{*label,
                               AgentQuestion::clipped(member(value, "description"), AgentQuestion::Limits::description)};
}

std::optional<AgentQuestion::Part> part(const Json& entry, const AgentQuestion::InputShape& shape) {
  if (!entry.is_object()) return std::nullopt;
  std::optional<std::string> text;
  for (const auto& key : shape.textKeys) {
    // The keys are tried in order and the first one with non-blank text wins. With the Codex
    // shape, an entry holding both "title" and "question" takes its text from "title"; a blank
    // "title" falls through to "question".
    if ((text = AgentQuestion::clipped(member(entry, key), AgentQuestion::Limits::text))) break;
  }
  if (!text) return std::nullopt;

  std::vector<AgentQuestion::Option> options;
  // A missing "options", or one that is not an array, leaves the list empty and the part valid.
  // Too many choices void the part instead of being cut, so the user is not shown an incomplete
  // set: nine pass, ten do not.
  if (const Json* list = member(entry, "options"); list && list->is_array()) {
    if (list->size() > AgentQuestion::Limits::options) return std::nullopt;
    for (const auto& value : *list) {
      auto parsed = option(value);
      if (!parsed) return std::nullopt;
      options.push_back(std::move(*parsed));
    }
  }

  bool allowsMultiple = false;
  for (const auto& key : shape.multipleKeys) {
    const Json* value = member(entry, key);
    // One key set to true is enough. A false or non-boolean value does not end the search, so
    // {"multiSelect": false, "multiple": true} still allows several answers under the Codex shape.
    if (value && value->is_boolean() && value->get<bool>()) { allowsMultiple = true; break; }
  }
  // Free text is allowed unless the shape names a key for it and the entry holds a boolean false
  // there. Of the shapes defined here only the OpenCode one names such a key.
  bool allowsFreeText = true;
  if (shape.freeTextKey) {
    const Json* value = member(entry, *shape.freeTextKey);
    if (value && value->is_boolean()) allowsFreeText = value->get<bool>();
  }
  return AgentQuestion::Part{AgentQuestion::clipped(member(entry, "header"), AgentQuestion::Limits::header),
                             *text, std::move(options), allowsMultiple, allowsFreeText};
}

// Lines split at newline characters, trimmed of spaces and tabs, blanks dropped.
std::vector<std::string> planLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  // Ends the current line: keeps its trimmed text if any is left, then empties the buffer for the
  // next one. Clearing also after a blank line keeps its spaces from leaking into the following
  // line.
  const auto flush = [&] {
    const auto trimmed = text::trimSpacesAndTabs(current);
    if (!trimmed.empty()) lines.emplace_back(trimmed);
    current.clear();
  };
  text::forEachCharacter(text, [&](std::string_view c) {
    if (text::isNewlineCharacter(c)) flush();
    else current += c;
    return true;
  });
  // The last line usually has no newline after it, so without this call it would be lost.
  flush();
  return lines;
}

}  // namespace

// The fields are, in order: the keys for the text, the keys that allow several answers, and the
// optional key for free text. Key order matters for the text only.
AgentQuestion::InputShape AgentQuestion::InputShape::claudeCode() { return {{"question"}, {"multiSelect"}, std::nullopt}; }
AgentQuestion::InputShape AgentQuestion::InputShape::codex() { return {{"title", "question"}, {"multiSelect", "multiple"}, std::nullopt}; }
AgentQuestion::InputShape AgentQuestion::InputShape::openCode() { return {{"question"}, {"multiple"}, "custom"}; }

// Callers that reach this through the builders can rely on at least one part being present.
std::optional<AgentQuestion> AgentQuestion::make(Kind kind, std::vector<Part> parts) {
  if (parts.empty()) return std::nullopt;
  return AgentQuestion{kind, std::move(parts)};
}

// The index counts from zero and the shown number from one: index 1 of three parts gives "2 of 3".
std::optional<std::string> AgentQuestion::position(long partIndex) const {
  if (parts.size() < 2 || partIndex < 0 || static_cast<size_t>(partIndex) >= parts.size()) return std::nullopt;
  return std::to_string(partIndex + 1) + " of " + std::to_string(parts.size());
}

std::optional<std::string> AgentQuestion::clipped(const Json* value, long limit) {
  if (!value || !value->is_string()) return std::nullopt;
  // Repair comes first because trimming and cutting work on characters, which need well-formed
  // UTF-8. `trimmed` is taken from `repaired`, so that string must outlive it.
  const std::string repaired = text::repairUTF8(value->get_ref<const std::string&>());
  const auto trimmed = text::trimWhiteSpaceAndNewlines(repaired);
  if (trimmed.empty()) return std::nullopt;
  return text::truncated(trimmed, limit);
}

std::optional<AgentQuestion> AgentQuestion::questions(const Json& input, const InputShape& shape) {
  if (!input.is_object()) return std::nullopt;
  const Json* list = member(input, "questions");
  // A list of more than six entries is refused whole rather than shortened, as answering only some
  // of an agent's questions would not match what it asked.
  if (!list || !list->is_array() || list->empty() || list->size() > Limits::parts) return std::nullopt;
  std::vector<Part> parts;
  for (const auto& entry : *list) {
    auto parsed = part(entry, shape);
    if (!parsed) return std::nullopt;
    parts.push_back(std::move(*parsed));
  }
  return make(Kind::question, std::move(parts));
}

std::optional<AgentQuestion> AgentQuestion::openCode(const Json& input) {
  return questions(input, InputShape::openCode());
}

std::optional<AgentQuestion> AgentQuestion::claudeCode(std::string_view toolName, const Json& input) {
  if (toolName == "AskUserQuestion") return questions(input, InputShape::claudeCode());
  // An input that is not an object passes null on, which `plan` answers with none.
  if (toolName == "ExitPlanMode") return plan(input.is_object() ? member(input, "plan") : nullptr);
  return std::nullopt;
}

std::optional<AgentQuestion> AgentQuestion::codex(const Json& arguments) {
  if (arguments.is_string()) {
    const auto& text = arguments.get_ref<const std::string&>();
    // The size is checked before parsing, so an oversized string costs no parse.
    if (text.size() > codexArgumentsLimit) return std::nullopt;
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return questions(*parsed, InputShape::codex());
  }
  if (!arguments.is_object()) return std::nullopt;
  return questions(arguments, InputShape::codex());
}

bool AgentQuestion::isCodexQuestionTool(std::string_view name) {
  return std::find(codexToolNames.begin(), codexToolNames.end(), name) != codexToolNames.end();
}

// Builds a single part without choices from a plan's text. For "# Title\n\nStep one\nStep two" the
// lines are "# Title", "Step one" and "Step two"; the header becomes "Title" and the text "Step
// one\nStep two".
std::optional<AgentQuestion> AgentQuestion::plan(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  const std::string repaired = text::repairUTF8(value->get_ref<const std::string&>());
  // Cutting before the split bounds the work and memory that a very long plan can take.
  auto lines = planLines(text::prefixCharacters(repaired, planCharacterLimit));
  if (lines.empty()) return std::nullopt;

  std::optional<std::string> header;
  if (lines.front().starts_with('#')) {
    std::string_view heading = lines.front();
    // `find_first_not_of` gives npos when the line holds nothing but '#'; taking the smaller of
    // that and the size keeps `remove_prefix` within the view.
    heading.remove_prefix(std::min(heading.find_first_not_of('#'), heading.size()));
    heading = text::trimSpacesAndTabs(heading);
    // The copy has to be made before the erase below, because `heading` points into the first
    // line.
    if (!heading.empty()) header = std::string(text::prefixCharacters(heading, planHeadingLimit));
    lines.erase(lines.begin());
  }

  std::string body;
  // Counted after the heading has been removed: a heading with twelve further lines is shown in
  // full, and a thirteenth is what triggers the ellipsis.
  const size_t shown = std::min(lines.size(), Limits::planLines);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) body += '\n';
    body += lines[i];
  }
  // A body over the character cap is cut by `truncated`; only a body within the cap gets the extra
  // ellipsis line, which tells the reader that whole lines were left out.
  if (text::characterCount(body) > static_cast<size_t>(Limits::planText)) {
    body = text::truncated(body, Limits::planText);
  } else if (lines.size() > Limits::planLines) {
    body += "\n";
    body += text::ellipsis;
  }

  // A plan that is just a heading, such as "# Ship it", repeats it as the text, so the part still
  // has something to show.
  std::string text = !body.empty() ? body : header.value_or("");
  return make(Kind::plan, {Part{header, std::move(text), {}, false, false}});
}

Json JsonCoding<AgentQuestion::Option>::encode(const AgentQuestion::Option& value) {
  Json object = Json::object();
  json::put(object, "label", value.label);
  json::put(object, "description", value.description);
  return object;
}

AgentQuestion::Option JsonCoding<AgentQuestion::Option>::decode(const Json& value) {
  return {json::required<std::string>(value, "label"), json::optional<std::string>(value, "description")};
}

Json JsonCoding<AgentQuestion::Part>::encode(const AgentQuestion::Part& value) {
  Json object = Json::object();
  json::put(object, "header", value.header);
  json::put(object, "text", value.text);
  json::put(object, "options", value.options);
  json::put(object, "allowsMultiple", value.allowsMultiple);
  json::put(object, "allowsFreeText", value.allowsFreeText);
  return object;
}

AgentQuestion::Part JsonCoding<AgentQuestion::Part>::decode(const Json& value) {
  // Values are matched to `Part`'s fields by position. The two booleans at the end could be
  // swapped without a compile error, so keep this order in step with the struct.
  return {json::optional<std::string>(value, "header"), json::required<std::string>(value, "text"),
          json::required<std::vector<AgentQuestion::Option>>(value, "options"),
          json::required<bool>(value, "allowsMultiple"), json::required<bool>(value, "allowsFreeText")};
}

Json JsonCoding<AgentQuestion>::encode(const AgentQuestion& value) {
  Json object = Json::object();
  json::put(object, "kind", value.kind);
  json::put(object, "parts", value.parts);
  return object;
}

AgentQuestion JsonCoding<AgentQuestion>::decode(const Json& value) {
  return {json::required<AgentQuestionKind>(value, "kind"),
          json::required<std::vector<AgentQuestion::Part>>(value, "parts")};
}

}  // namespace vessamire
