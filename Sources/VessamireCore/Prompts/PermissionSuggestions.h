// What the "always" option of a permission prompt grants, in words: Claude
// Code sends its suggestions ("permission_suggestions") with a request, and
// choosing "always" hands them back as they are. One suggestion may add a
// rule for one exact command, another may switch the whole session to
// accepting every edit; the user should read which before pressing the key.
//
//   if (auto grant = PermissionSuggestions::grant(*prompt.suggestions)) keys += "[a] " + *grant;
//   // "Yes, and always allow Bash(ln -sf a b) in this project"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vessamire::PermissionSuggestions {

struct Limits {
  long rule = 60;  // characters of one rule's content or one directory shown
  static const Limits standard;
};

// "Yes, and " followed by what the suggestions (a JSON array as
// PermissionPrompt keeps it) do, joined with " and ": rules added for a
// tool (Bash(ln -sf a b)), a permission mode set, directories allowed;
// each with where Claude Code keeps it ("during this session", "in this
// project", "in every project"). None when the text is not such an array,
// is empty, or holds any suggestion it cannot tell fully: a grant told in
// part would promise less than the key gives. A field of the wrong type is
// one it cannot tell, never one left out: a rule whose "ruleContent" is no
// text is not the tool's every use. The text is the agent's, not yet made
// safe for a terminal.
std::optional<std::string> grant(std::string_view suggestions, const Limits& limits = Limits::standard);

}  // namespace vessamire::PermissionSuggestions
