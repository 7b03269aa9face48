// The pieces of lumbra-watch that need no terminal: keys read from raw
// bytes, the choices a permission prompt offers, the lines a prompt shows,
// and the JSON lines written as sessions come and go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Keys.h"
#include "PromptDesk.h"
#include "SessionEvents.h"
#include "TableView.h"

namespace vessamire::watch {
namespace {

TEST(WatchKeys, ReadsKeysFromRawBytes) {
  using Kind = Key::Kind;
  const struct {
    std::string bytes;
    std::vector<Key> expected;
  } cases[] = {
      {"y", {{Kind::character, "y"}}},
      {"\x1b", {{Kind::escape, ""}}},
      {"\x1b[A\x1b[B", {{Kind::up, ""}, {Kind::down, ""}}},
      {"\x1bOA", {{Kind::up, ""}}},
      {"\x1b[15~q", {{Kind::character, "q"}}},  // a function key is skipped whole
      {"\r\n", {{Kind::enter, ""}, {Kind::enter, ""}}},
      {"a\x7f\x08", {{Kind::character, "a"}, {Kind::backspace, ""}, {Kind::backspace, ""}}},
      {"\x01\x02z", {{Kind::character, "z"}}},
      {"é", {{Kind::character, "é"}}},
      {"\xff", {{Kind::character, "\xEF\xBF\xBD"}}},
      {"\x1b[", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

std::string request(const std::string& tool, const std::string& input, const std::string& rest = "") {
  return R"({"session_id":"s1","transcript_path":"/nowhere/s1.jsonl","cwd":"/home/u/shop","hook_event_name":"PermissionRequest","tool_name":")" +
         tool + R"(","tool_input":)" + input + rest + "}";
}
const std::string suggestions =
    R"(,"permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"touch:*"}],"behavior":"allow","destination":"localSettings"}])";
const std::string bash = R"({"command":"touch x","description":"Touch x"})";

TEST(WatchPrompts, OffersTheChoicesTheRequestHas) {
  using Choice = PromptDesk::Choice;
  const struct {
    const char* name;
    std::string line;
    std::optional<long> once, always, deny;
  } cases[] = {
      {"a tool with Claude Code's suggestions", request("Bash", bash, suggestions), 0, 1, 2},
      {"a tool without them", request("Bash", bash), 0, std::nullopt, 1},
      {"a plan", request("ExitPlanMode", R"({"plan":"1. Do it"})"), 0, std::nullopt, 1},
      {"a question is answered by its options",
       request("AskUserQuestion",
               R"({"questions":[{"question":"Which?","header":"Pick","options":[{"label":"A","description":"a"},{"label":"B","description":"b"}],"multiSelect":false}]})"),
       std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto prompt = PermissionPrompt::make(c.line, 0);
    ASSERT_TRUE(prompt.has_value()) << c.name;
    EXPECT_EQ(PromptDesk::option(*prompt, Choice::allowOnce), c.once) << c.name;
    EXPECT_EQ(PromptDesk::option(*prompt, Choice::allowAlways), c.always) << c.name;
    EXPECT_EQ(PromptDesk::option(*prompt, Choice::deny), c.deny) << c.name;
  }
}

TEST(WatchPrompts, ShowsWhoAsksWhatAndTheKeys) {
  const auto tool = PermissionPrompt::make(request("Bash", R"({"command":"rm -rf build\u001b]0;pwned\u0007","description":"Clean"})", suggestions), 0);
  ASSERT_TRUE(tool.has_value());
  const auto lines = TableView::promptLines(*tool, "Claude Code in shop", 2);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Claude Code in shop asks (2 more waiting)");
  EXPECT_EQ(lines[1].find('\x1b'), std::string::npos);
  EXPECT_NE(lines[1].find("rm -rf build"), std::string::npos);
  EXPECT_EQ(lines[2], "[y] Yes  [a] Yes, and don't ask again  [n] No  [Esc] ask in Claude Code");

  const auto plan = PermissionPrompt::make(request("ExitPlanMode", R"({"plan":"# Plan\n1. Read\n2. Write"})"), 0);
  ASSERT_TRUE(plan.has_value());
  const auto planLines = TableView::promptLines(*plan, "Claude Code", 0);
  ASSERT_GE(planLines.size(), 4u);
  EXPECT_EQ(planLines.back(), "[y] Yes, start  [n] No, keep planning  [Esc] ask in Claude Code");
}

AgentSession session(const std::string& id, SessionStatus status) {
  AgentSession value;
  value.id = id;
  value.kind = AgentKind::codex;
  value.status = status;
  value.startedAt = 100;
  value.lastActivityAt = 100;
  return value;
}

TEST(WatchEvents, WritesASessionWhenItAppearsOrChangesAndSaysWhenItIsGone) {
  SessionEvents events;
  const auto appeared = events.update({session("codex:a", SessionStatus::working)});
  ASSERT_EQ(appeared.size(), 1u);
  EXPECT_EQ(appeared[0].rfind(R"({"kind":"session","session":{)", 0), 0u);
  const auto parsed = json::parse(appeared[0]);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["session"]["status"], "working");

  EXPECT_TRUE(events.update({session("codex:a", SessionStatus::working)}).empty());
  const auto changed = events.update({session("codex:a", SessionStatus::waitingForUser)});
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ((*json::parse(changed[0]))["session"]["status"], "waitingForUser");

  EXPECT_EQ(events.update({}), std::vector<std::string>{R"({"kind":"gone","id":"codex:a"})"});
  EXPECT_TRUE(events.update({}).empty());
}

TEST(WatchEvents, NoticeLineEscapesWhatAnAgentWrote) {
  AttentionNotice notice{"codex:a:1", "codex:a", AgentKind::codex, "shop",
                         attentionReason::Question{"Push?\x1b[2J\x07"}, 0};
  const std::string line = SessionEvents::noticeLine(notice);
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  EXPECT_EQ(line.find('\x07'), std::string::npos);
  const auto parsed = json::parse(line);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["kind"], "notice");
  EXPECT_EQ((*parsed)["sessionID"], "codex:a");
  EXPECT_EQ((*parsed)["title"], "Codex needs you");
  EXPECT_EQ(line.rfind(R"({"kind":"notice","sessionID":"codex:a","title":"Codex needs you","body":)", 0), 0u);
}

}  // namespace
}  // namespace vessamire::watch
