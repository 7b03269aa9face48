#include "Prompts/PermissionSuggestions.h"

#include <vector>

#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Foundation/Text.h"

namespace vessamire::PermissionSuggestions {

const Limits Limits::standard{};

namespace {

using json::member;
using json::stringMember;

// Where Claude Code keeps what a suggestion changes; "" when it does not say
// (no "destination", or one it names that is none of these).
std::string scope(const Json& suggestion) {
  const std::string* destination = stringMember(suggestion, "destination");
  if (!destination) return "";
  if (*destination == "session") return " during this session";
  if (*destination == "localSettings" || *destination == "projectSettings") return " in this project";
  if (*destination == "userSettings") return " in every project";
  return "";
}

// Texts joined with ", "; none when the value is not a non-empty array or
// `each` cannot tell one of its elements.
template <class Each>
std::optional<std::string> listed(const Json* values, Each each) {
  if (!values || !values->is_array() || values->empty()) return std::nullopt;
  std::string text;
  for (const Json& value : *values) {
    const auto one = each(value);
    if (!one) return std::nullopt;
    text += (text.empty() ? "" : ", ") + *one;
  }
  return text;
}

// A rule as Claude Code writes it in its settings: Bash(ln -sf a b), or the
// tool alone for all its uses when the rule has no content. Content that is
// there but no text (a number, an object, null) is not "no content": read
// as the tool alone it would promise every use of the tool, so the rule
// cannot be told.
std::optional<std::string> rule(const Json& value, const Limits& limits) {
  const std::string* tool = stringMember(value, "toolName");
  if (!tool || tool->empty()) return std::nullopt;
  const Json* content = member(value, "ruleContent");
  if (!content) return text::truncated(*tool, limits.rule);
  if (!content->is_string()) return std::nullopt;
  const auto& words = content->get_ref<const std::string&>();
  if (words.empty()) return text::truncated(*tool, limits.rule);
  return text::truncated(*tool, limits.rule) + "(" + text::truncated(words, limits.rule) + ")";
}

std::optional<std::string> directory(const Json& value, const Limits& limits) {
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) return std::nullopt;
  return text::truncated(value.get_ref<const std::string&>(), limits.rule);
}

std::optional<std::string> rules(const Json& suggestion, std::string_view change, const Limits& limits) {
  const std::string* behavior = stringMember(suggestion, "behavior");
  if (!behavior) return std::nullopt;
  const std::string* destination = stringMember(suggestion, "destination");
  const bool session = destination && *destination == "session";
  std::string verb;
  if (*behavior == "allow") verb = "allow";
  if (*behavior == "deny") verb = "deny";
  if (*behavior == "ask") verb = "ask before";
  if (verb.empty()) return std::nullopt;
  const auto listedRules = listed(member(suggestion, "rules"), [&](const Json& value) { return rule(value, limits); });
  if (!listedRules) return std::nullopt;
  if (change == "removeRules") return "no longer always " + verb + " " + *listedRules + scope(suggestion);
  // Allowed for the session is no "always".
  const std::string always = session ? "" : "always ";
  const std::string instead = change == "replaceRules" ? " instead of the rules before" : "";
  return always + verb + " " + *listedRules + scope(suggestion) + instead;
}

std::optional<std::string> mode(const Json& suggestion, const Limits& limits) {
  const std::string* name = stringMember(suggestion, "mode");
  if (!name || name->empty()) return std::nullopt;
  std::string change;
  if (*name == "acceptEdits") {
    change = "allow all edits";
  } else if (*name == "bypassPermissions") {
    change = "stop asking for any permission";
  } else if (*name == "plan") {
    change = "switch to plan mode";
  } else if (*name == "default") {
    change = "switch back to asking first";
  } else {
    change = "switch to the mode " + text::truncated(*name, limits.rule);
  }
  return change + scope(suggestion);
}

std::optional<std::string> described(const Json& suggestion, const Limits& limits) {
  const std::string* type = stringMember(suggestion, "type");
  if (!type) return std::nullopt;
  // Where it is kept is part of what it grants: a place given as no text
  // cannot be told, and leaving it out would read as no place at all.
  if (const Json* destination = member(suggestion, "destination"); destination && !destination->is_string()) {
    return std::nullopt;
  }
  if (*type == "addRules" || *type == "replaceRules" || *type == "removeRules") {
    return rules(suggestion, *type, limits);
  }
  if (*type == "setMode") return mode(suggestion, limits);
  if (*type == "addDirectories" || *type == "removeDirectories") {
    const auto directories =
        listed(member(suggestion, "directories"), [&](const Json& value) { return directory(value, limits); });
    if (!directories) return std::nullopt;
    const std::string change = *type == "addDirectories" ? "allow access to " : "remove access to ";
    return change + *directories + scope(suggestion);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> grant(std::string_view suggestions, const Limits& limits) {
  const auto parsed = json::parse(suggestions);
  if (!parsed || !parsed->is_array() || parsed->empty()) return std::nullopt;
  std::string text = "Yes, and ";
  bool first = true;
  for (const Json& suggestion : *parsed) {
    const auto one = described(suggestion, limits);
    if (!one) return std::nullopt;
    text += (first ? "" : " and ") + *one;
    first = false;
  }
  return text;
}

}  // namespace vessamire::PermissionSuggestions
