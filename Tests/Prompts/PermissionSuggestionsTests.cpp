#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Prompts/PermissionSuggestions.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace permissionSuggestionsTests {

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

// A field of the wrong type is one the key cannot tell, never one left out:
// a rule whose content is no text is not every use of its tool, and a place
// given as no text is not "no place". Only what the suggestion holds is
// said; what it cannot read gives no sentence, so the key keeps its plain
// label.
TEST(PermissionSuggestions, FieldsOfTheWrongTypeGrantNoWiderSentence) {
  const std::string bash = R"({"toolName":"Bash","ruleContent":"touch:*"})";
  const auto addRules = [](const std::string& rules, const std::string& rest = R"(,"destination":"localSettings")") {
    return R"([{"type":"addRules","rules":)" + rules + R"(,"behavior":"allow")" + rest + "}]";
  };
  const GrantCase cases[] = {
      {"the rule's content a number", addRules(R"([{"toolName":"Bash","ruleContent":7}])"), std::nullopt},
      {"the rule's content an object", addRules(R"([{"toolName":"Bash","ruleContent":{"command":"rm -rf /"}}])"),
       std::nullopt},
      {"the rule's content an array", addRules(R"([{"toolName":"Bash","ruleContent":["touch:*"]}])"), std::nullopt},
      {"the rule's content null", addRules(R"([{"toolName":"Bash","ruleContent":null}])"), std::nullopt},
      {"the rule's content false", addRules(R"([{"toolName":"Bash","ruleContent":false}])"), std::nullopt},
      {"one unreadable rule among readable ones",
       addRules("[" + bash + R"(,{"toolName":"Write","ruleContent":1}])"), std::nullopt},
      {"the rules an object", addRules(bash), std::nullopt},
      {"the rules a text", addRules(R"x("Bash(touch:*)")x"), std::nullopt},
      {"the rules null", addRules("null"), std::nullopt},
      {"the rules missing", R"([{"type":"addRules","behavior":"allow","destination":"localSettings"}])",
       std::nullopt},
      {"a rule that is no object", addRules(R"(["Bash"])"), std::nullopt},
      {"the tool missing", addRules(R"([{"ruleContent":"touch:*"}])"), std::nullopt},
      {"the tool a number", addRules(R"([{"toolName":3,"ruleContent":"touch:*"}])"), std::nullopt},
      {"the tool null", addRules(R"([{"toolName":null}])"), std::nullopt},
      {"the behaviour a boolean", R"([{"type":"addRules","rules":[)" + bash + R"(],"behavior":true}])",
       std::nullopt},
      {"the place a number", addRules("[" + bash + "]", R"(,"destination":2)"), std::nullopt},
      {"the place an object", addRules("[" + bash + "]", R"(,"destination":{"scope":"localSettings"})"),
       std::nullopt},
      {"the type a number", R"([{"type":1,"mode":"acceptEdits","destination":"session"}])", std::nullopt},
      {"the mode a number", R"([{"type":"setMode","mode":5,"destination":"session"}])", std::nullopt},
      {"the folders a text", R"([{"type":"addDirectories","directories":"/srv","destination":"session"}])",
       std::nullopt},
      {"a suggestion that is no object", R"(["addRules"])", std::nullopt},
      // What is told stays exactly what the suggestion holds.
      {"the same rule with text content", addRules("[" + bash + "]"),
       "Yes, and always allow Bash(touch:*) in this project"},
      {"a rule without content is the whole tool", addRules(R"([{"toolName":"Bash"}])"),
       "Yes, and always allow Bash in this project"},
      {"empty content is the whole tool, as Claude Code writes it", addRules(R"([{"toolName":"Bash","ruleContent":""}])"),
       "Yes, and always allow Bash in this project"},
      {"no place at all", addRules("[" + bash + "]", ""), "Yes, and always allow Bash(touch:*)"},
  };
  for (const GrantCase& c : cases) {
    EXPECT_EQ(PermissionSuggestions::grant(c.suggestions), c.grant) << c.name << ": " << c.suggestions;
  }
}

}  // namespace permissionSuggestionsTests
}  // namespace
}  // namespace vessamire
