// What the words of the "always" key must hold, whatever Claude Code sent:
// they are told as the option's answer, and they name no more than the
// suggestions hold. A rule's content or a place that is there but no text
// cannot be told; a sentence for such suggestions would name the tool's
// every use, or no place, where Claude Code writes something else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "FuzzSupport.h"
#include "Prompts/PermissionSuggestions.h"
#include <nlohmann/json.hpp>

namespace vessamire::fuzz {

// Whether one suggestion holds a field the key could misread: a rule's
// "ruleContent", a rule's "toolName" or the "destination" that is there but
// no text.
inline bool holdsUnreadableField(const Json& suggestion) {
  if (const Json* destination = json::member(suggestion, "destination"); destination && !destination->is_string()) {
    return true;
  }
  const Json* rules = json::member(suggestion, "rules");
  if (!rules || !rules->is_array()) return false;
  for (const Json& rule : *rules) {
    for (const char* key : {"ruleContent", "toolName"}) {
      if (const Json* field = json::member(rule, key); field && !field->is_string()) return true;
    }
  }
  return false;
}

inline void checkGrant(std::string_view suggestions) {
  const auto grant = PermissionSuggestions::grant(suggestions);
  if (!grant) return;
  check(grant->starts_with("Yes, and "), "a grant is told as the option's answer");
  const auto parsed = json::parse(suggestions);
  check(parsed && parsed->is_array(), "a grant comes from an array of suggestions");
  for (const Json& suggestion : *parsed) {
    check(suggestion.is_object(), "a grant tells only suggestions that are objects");
    check(!holdsUnreadableField(suggestion), "a grant names no more than its suggestions hold");
  }
}

}  // namespace vessamire::fuzz
