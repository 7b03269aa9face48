#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Prompts/PermissionSuggestions.h"

namespace vessamire {
namespace {

struct GrantCase {
  const char* name;
  std::string suggestions;
  std::optional<std::string> grant;
};

// Claude Code suggests a rule for one exact command, a prefix rule, or the
// whole session's edits: the words say which, and where it is kept.
TEST(PermissionSuggestions, SaysWhatTheAlwaysOptionGrants) {
  const GrantCase cases[] = {
      {"a rule for one exact command",
       R"([{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"ln -sf a b"}],"behavior":"allow","destination":"localSettings"}])",
       "Yes, and always allow Bash(ln -sf a b) in this project"},
      {"every edit of the session",
       R"([{"type":"setMode","mode":"acceptEdits","destination":"session"}])",
       "Yes, and allow all edits during this session"},
      {"a rule for the session, rules for the user, a tool alone",
       R"([{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"touch:*"}],"behavior":"allow","destination":"session"},)"
       R"({"type":"addRules","rules":[{"toolName":"WebFetch"},{"toolName":"Read","ruleContent":"//src/**"}],"behavior":"ask","destination":"userSettings"}])",
       "Yes, and allow Bash(touch:*) during this session and always ask before WebFetch, Read(//src/**) in every project"},
      {"folders, then a mode without a destination",
       R"([{"type":"addDirectories","directories":["/srv/data","/tmp"],"destination":"projectSettings"},{"type":"setMode","mode":"plan"}])",
       "Yes, and allow access to /srv/data, /tmp in this project and switch to plan mode"},
      {"rules replaced and removed",
       R"([{"type":"replaceRules","rules":[{"toolName":"Edit"}],"behavior":"deny","destination":"cliArg"},)"
       R"({"type":"removeRules","rules":[{"toolName":"Bash","ruleContent":"rm:*"}],"behavior":"allow","destination":"localSettings"}])",
       "Yes, and always deny Edit instead of the rules before and no longer always allow Bash(rm:*) in this project"},
      {"a mode of a later Claude Code", R"([{"type":"setMode","mode":"autoPilot","destination":"session"}])",
       "Yes, and switch to the mode autoPilot during this session"},
      {"a long command is cut",
       R"([{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":")" + std::string(70, 'x') +
           R"("}],"behavior":"allow"}])",
       "Yes, and always allow Bash(" + std::string(59, 'x') + "…)"},
      // What cannot be told fully is not told at all: the caller keeps its own label.
      {"a suggestion of a type it does not know",
       R"([{"type":"setMode","mode":"acceptEdits"},{"type":"grantEverything"}])", std::nullopt},
      {"a rule without its tool", R"([{"type":"addRules","rules":[{"ruleContent":"x"}],"behavior":"allow"}])",
       std::nullopt},
      {"no rules", R"([{"type":"addRules","rules":[],"behavior":"allow"}])", std::nullopt},
      {"a behaviour it does not know", R"([{"type":"addRules","rules":[{"toolName":"Bash"}],"behavior":"maybe"}])",
       std::nullopt},
      {"a folder that is no text", R"([{"type":"addDirectories","directories":[7]}])", std::nullopt},
      {"an empty array", "[]", std::nullopt},
      {"an object", R"({"type":"setMode","mode":"plan"})", std::nullopt},
      {"no JSON", "[{", std::nullopt},
  };
  for (const GrantCase& c : cases) {
    EXPECT_EQ(PermissionSuggestions::grant(c.suggestions), c.grant) << c.name;
  }
}

}  // namespace
}  // namespace vessamire
