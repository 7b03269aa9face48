// The readers of herdr's answers, on answers written out in full.
#include <gtest/gtest.h>

#include "RecordingCommandRunner.h"
#include "Terminal/HerdrMultiplexer.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace herdrAnswersTests {

std::string agentList(const std::string& agents) { return R"({"id":"cli:agent:list","result":{"agents":[)" + agents + "]}}"; }

TEST(HerdrAnswers, AgentListBecomesPanes) {
  const std::string answer = agentList(R"(
    {"pane_id":"w1:p1","terminal_id":"t-9","agent":"claude","agent_status":"working","cwd":"/w",
     "foreground_cwd":"/w/sub","agent_session_id":"abc","agent_session_path":"/s/abc.jsonl","extra":[1,2]},
    {"pane_id":"w1:p2","cwd":"/only"},
    {"pane_id":"-w1:p3","agent":"codex"},
    {"pane_id":"w1/p4","agent":"codex"},
    {"pane_id":"w2:p1","agent_status":"WORKING","terminal_id":null})");
  const auto panes = HerdrMultiplexer::panesFromAgentList(answer, "herdr-2");
  ASSERT_TRUE(panes.hasValue());
  HostedPane first{.host = "herdr-2", .kind = MultiplexerKind::herdr, .paneID = "w1:p1"};
  first.stableID = "t-9";
  first.workingDirectory = "/w/sub";
  first.agentLabel = "claude";
  first.state = HostedAgentState::working;
  first.reportedSessionID = "abc";
  first.reportedSessionPath = "/s/abc.jsonl";
  HostedPane second{.host = "herdr-2", .kind = MultiplexerKind::herdr, .paneID = "w1:p2"};
  second.workingDirectory = "/only";
  HostedPane third{.host = "herdr-2", .kind = MultiplexerKind::herdr, .paneID = "w2:p1"};
  third.state = HostedAgentState::unknown;
  EXPECT_EQ(*panes, (std::vector<HostedPane>{first, second, third}));
}

TEST(HerdrAnswers, AgentStatusOutsideTheFourWordsIsUnknown) {
  const std::vector<std::pair<std::string, std::optional<HostedAgentState>>> cases{
      {R"("agent_status":"idle")", HostedAgentState::idle},
      {R"("agent_status":"working")", HostedAgentState::working},
      {R"("agent_status":"blocked")", HostedAgentState::blocked},
      {R"("agent_status":"unknown")", HostedAgentState::unknown},
      {R"("agent_status":"Idle")", HostedAgentState::unknown},
      {R"("agent_status":"done")", HostedAgentState::unknown},
      {R"("agent_status":"")", HostedAgentState::unknown},
      {R"("agent_status":null)", std::nullopt},
      {R"("agent":"pi")", std::nullopt},
  };
  for (const auto& [field, state] : cases) {
    const auto panes = HerdrMultiplexer::panesFromAgentList(agentList(R"({"pane_id":"p1",)" + field + "}"), "herdr");
    ASSERT_TRUE(panes.hasValue()) << field;
    ASSERT_EQ(panes->size(), 1u) << field;
    EXPECT_EQ(panes->front().state, state) << field;
  }
}

TEST(HerdrAnswers, AgentListsOfAnotherShapeAreUnreadable) {
  for (const std::string& answer : std::vector<std::string>{
           std::string(""), std::string("not json"), std::string("[]"), std::string(R"({"result":[]})"),
           std::string(R"({"result":{}})"), std::string(R"({"result":{"agents":{}}})"),
           std::string(R"({"agents":[]})"), agentList(R"({"agent":"claude"})"), agentList(R"({"pane_id":7})"),
           agentList(R"({"pane_id":null})"), agentList(R"("w1:p1")"), agentList(R"({"pane_id":"p","cwd":3})"),
           agentList(R"({"pane_id":"p","agent_status":true})"), agentList(R"({"pane_id":"p"},{"pane_id":"q","agent":[]})"),
       }) {
    const auto panes = HerdrMultiplexer::panesFromAgentList(answer, "herdr");
    ASSERT_FALSE(panes.hasValue()) << answer;
    EXPECT_EQ(panes.error(), MultiplexerError::unreadable()) << answer;
  }
  const auto empty = HerdrMultiplexer::panesFromAgentList(agentList(""), "herdr");
  ASSERT_TRUE(empty.hasValue());
  EXPECT_TRUE(empty->empty());
}

TEST(HerdrAnswers, ProcessInformation) {
  using Processes = HerdrMultiplexer::PaneProcesses;
  const auto info = [](const std::string& inner) { return R"({"result":{"process_info":{)" + inner + "}}}"; };
  const std::vector<std::pair<std::string, std::optional<Processes>>> cases{
      {info(R"("shell_pid":41,"foreground_processes":[{"pid":42,"name":"claude"},{"pid":43}])"), Processes{41, {42, 43}}},
      {info(R"("shell_pid":41)"), Processes{41, {}}},
      {info(R"("shell_pid":41,"foreground_processes":null)"), Processes{41, {}}},
      {info(R"("foreground_processes":[{"pid":7}])"), Processes{std::nullopt, {7}}},
      {info(""), Processes{std::nullopt, {}}},
      {info(R"("shell_pid":2147483647)"), Processes{2147483647, {}}},
      {info(R"("shell_pid":2147483648)"), std::nullopt},
      {info(R"("shell_pid":1.5)"), std::nullopt},
      {info(R"("shell_pid":"41")"), std::nullopt},
      {info(R"("foreground_processes":[{"name":"x"}])"), std::nullopt},
      {info(R"("foreground_processes":[{"pid":-2147483649}])"), std::nullopt},
      {info(R"("foreground_processes":{"pid":1})"), std::nullopt},
      {R"({"result":{}})", std::nullopt},
      {R"({"result":{"process_info":[]}})", std::nullopt},
      {R"({"error":{"code":"pane_not_found"}})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [answer, expected] : cases) {
    EXPECT_EQ(HerdrMultiplexer::processesFromProcessInfo(answer), expected) << answer;
  }
}

TEST(HerdrAnswers, PaneReadIsPlainTextOrTextUnderResult) {
  const std::vector<std::pair<std::string, std::string>> texts{
      {"$ claude\n> Do you want to proceed?\n", "$ claude\n> Do you want to proceed?\n"},
      {"", ""},
      {"\"just a quoted line\"", "\"just a quoted line\""},
      {"42", "42"},
      {"[unbalanced", "[unbalanced"},
      {"caf\xC3", "caf\xEF\xBF\xBD"},
      {R"({"result":{"text":"direct"}})", "direct"},
      {R"({"result":{"read":{"text":"in read"}}})", "in read"},
      {R"({"result":{"pane_read":{"text":"in pane_read"}}})", "in pane_read"},
      {R"({"result":{"text":5,"read":"odd","pane_read":{"text":"third"}}})", "third"},
      {R"({"result":{"read":{"text":1},"pane_read":{"text":"third"}}})", "third"},
  };
  for (const auto& [answer, expected] : texts) {
    const auto text = HerdrMultiplexer::textFromPaneRead(answer);
    ASSERT_TRUE(text.hasValue()) << answer;
    EXPECT_EQ(*text, expected) << answer;
  }
  for (const std::string answer : {"[\"a\",\"b\"]", "{}", R"({"result":"text"})", R"({"result":{}})",
                                   R"({"result":{"text":null}})", R"({"text":"outside"})"}) {
    const auto text = HerdrMultiplexer::textFromPaneRead(answer);
    ASSERT_FALSE(text.hasValue()) << answer;
    EXPECT_EQ(text.error(), MultiplexerError::unreadable()) << answer;
  }
}

TEST(HerdrAnswers, RefusalCode) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {R"({"error":{"code":"pane_not_found","message":"no pane w9:p9"}})", "pane_not_found"},
      {R"({"error":{"message":"no code"}})", std::nullopt},
      {R"({"error":{"code":null}})", std::nullopt},
      {R"({"error":{"code":404}})", std::nullopt},
      {R"({"error":"pane_not_found"})", std::nullopt},
      {R"({"result":{}})", std::nullopt},
      {"error: server not running", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [answer, code] : cases) EXPECT_EQ(HerdrMultiplexer::refusalCode(answer), code) << answer;
}

TEST(HerdrAnswers, KindAndId) {
  auto runner = std::make_shared<testing::RecordingCommandRunner>();
  EXPECT_EQ(HerdrMultiplexer("/usr/bin/herdr", runner).id(), "herdr");
  EXPECT_EQ(HerdrMultiplexer("/usr/bin/herdr", runner, "herdr work").id(), "herdr work");
  EXPECT_EQ(HerdrMultiplexer("/usr/bin/herdr", runner).kind(), MultiplexerKind::herdr);
  EXPECT_EQ(HerdrMultiplexer::defaultID, "herdr");
}

}  // namespace herdrAnswersTests
}  // namespace
}  // namespace vessamire
