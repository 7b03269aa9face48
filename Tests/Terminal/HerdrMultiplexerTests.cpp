// The Herdr driver running a fake `herdr` program as a child process: the
// command lines it runs, how it reads the answers, and how it fails.
#include "Terminal/HerdrMultiplexer.h"

#include <gtest/gtest.h>

#include "FakeHerdr.h"
#include "RecordingCommandRunner.h"
#include "Terminal/PaneText.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace herdrMultiplexerTests {

using testing::FakeHerdr;
using Calls = std::vector<std::vector<std::string>>;

HostedPane herdrPane(std::string paneID) {
  return HostedPane{.host = "herdr", .kind = MultiplexerKind::herdr, .paneID = std::move(paneID)};
}

class HerdrDriver : public ::testing::Test {
 protected:
  FakeHerdr herdr;
  std::shared_ptr<ProcessCommandRunner> runner = std::make_shared<ProcessCommandRunner>(20);
  HerdrMultiplexer driver{herdr.program(), runner};
};

TEST_F(HerdrDriver, ListsAgentsWithTheirShellAndForegroundProcesses) {
  herdr.answer("agent-list", R"({"result":{"agents":[
      {"pane_id":"w1:p1","terminal_id":"t1","agent":"claude","agent_status":"blocked","cwd":"/repo"},
      {"pane_id":"-w1:p9","agent":"codex"},
      {"pane_id":"w1:p2","agent":"codex","agent_status":"idle"},
      {"pane_id":"w2:p1","agent":"pi"}]}})");
  herdr.answer("pane-process-info-w1:p1",
               R"({"result":{"process_info":{"shell_pid":500,"foreground_processes":[{"pid":501},{"pid":502}]}}})");
  herdr.answer("pane-process-info-w1:p2", R"({"error":{"code":"pane_not_found"}})", 1);
  herdr.answer("pane-process-info-w2:p1", R"({"result":{"process_info":{"shell_pid":700}}})");

  const auto panes = driver.panes();
  ASSERT_TRUE(panes.hasValue()) << debugDescription(panes.error());
  ASSERT_EQ(panes->size(), 3u);
  HostedPane first = herdrPane("w1:p1");
  first.stableID = "t1";
  first.rootPID = 500;
  first.foregroundPIDs = std::vector<int32_t>{501, 502};
  first.workingDirectory = "/repo";
  first.agentLabel = "claude";
  first.state = HostedAgentState::blocked;
  EXPECT_EQ((*panes)[0], first);
  // A failed process-info query leaves the pane as listed.
  EXPECT_EQ((*panes)[1].rootPID, std::nullopt);
  EXPECT_EQ((*panes)[1].foregroundPIDs, std::nullopt);
  EXPECT_EQ((*panes)[1].state, HostedAgentState::idle);
  // An answer without foreground processes gives an empty list.
  EXPECT_EQ((*panes)[2].rootPID, 700);
  EXPECT_EQ((*panes)[2].foregroundPIDs, std::vector<int32_t>{});
  EXPECT_EQ(herdr.calls(), (Calls{{"agent", "list"},
                                  {"pane", "process-info", "--pane", "w1:p1"},
                                  {"pane", "process-info", "--pane", "w1:p2"},
                                  {"pane", "process-info", "--pane", "w2:p1"}}));
}

TEST_F(HerdrDriver, ProcessInfoOfAnotherShapeLeavesThePaneAsListed) {
  herdr.answer("agent-list", R"({"result":{"agents":[{"pane_id":"p1"}]}})");
  herdr.answer("pane-process-info-p1", R"({"result":{"shell_pid":5}})");
  const auto panes = driver.panes();
  ASSERT_TRUE(panes.hasValue());
  EXPECT_EQ(*panes, std::vector<HostedPane>{herdrPane("p1")});
}

TEST_F(HerdrDriver, AnUnreadableListFailsWithoutFurtherQueries) {
  herdr.answer("agent-list", "herdr 0.9: unknown command\n");
  EXPECT_EQ(driver.panes().error(), MultiplexerError::unreadable());
  EXPECT_EQ(herdr.calls(), (Calls{{"agent", "list"}}));
}

TEST_F(HerdrDriver, ANonZeroExitCarriesHerdrsErrorCode) {
  herdr.answer("agent-list", R"({"error":{"code":"server_not_running","message":"start herdr first"}})", 1);
  EXPECT_EQ(driver.panes().error(), MultiplexerError::failed(1, "server_not_running"));
  herdr.answer("agent-list", "could not connect\n", 1);
  EXPECT_EQ(driver.panes().error(), MultiplexerError::failed(1));
  herdr.answer("agent-focus", R"({"error":{"code":"agent_not_found"}})", 3);
  EXPECT_EQ(driver.focus(herdrPane("w1:p1")).error(), MultiplexerError::failed(3, "agent_not_found"));
}

TEST_F(HerdrDriver, AMissingOrHangingProgramIsUnavailable) {
  const HerdrMultiplexer missing(herdr.directory() / "no-such-herdr", runner);
  EXPECT_EQ(missing.panes().error(), MultiplexerError::unavailable());

  auto impatient = std::make_shared<ProcessCommandRunner>(0.5);
  const HerdrMultiplexer hanging(herdr.program(), impatient);
  herdr.pause("agent-focus", 60);
  EXPECT_EQ(hanging.focus(herdrPane("w1:p1")).error(), MultiplexerError::unavailable());
}

TEST_F(HerdrDriver, FocusTextAndKeysCommandLines) {
  ASSERT_TRUE(driver.focus(herdrPane("w1:p1")).hasValue());
  ASSERT_TRUE(driver.sendText("yes, and \"quote\" it; then\nnext line", herdrPane("w1:p1")).hasValue());
  ASSERT_TRUE(driver.sendText("a - b", herdrPane("w1:p1")).hasValue());
  ASSERT_TRUE(driver.send({TerminalKey::digit(2), TerminalKey::enter()}, herdrPane("w1:p1")).hasValue());
  ASSERT_TRUE(driver.send({TerminalKey::escape()}, herdrPane("w1:p1")).hasValue());
  EXPECT_EQ(herdr.calls(), (Calls{{"agent", "focus", "w1:p1"},
                                  {"pane", "send-text", "w1:p1", "yes, and \"quote\" it; then\nnext line"},
                                  {"pane", "send-text", "w1:p1", "a - b"},
                                  {"pane", "send-keys", "w1:p1", "2", "Enter"},
                                  {"pane", "send-keys", "w1:p1", "Escape"}}));
}

// herdr's send-text joins every word after the pane into the text and takes
// no end-of-options marker: "--" would be typed. A text that begins with
// "-" is therefore never handed to it.
TEST_F(HerdrDriver, TextBeginningWithAHyphenIsRefusedUnrun) {
  for (const std::string text : {"-", "--help", "-rf /", "--", "- yes"}) {
    EXPECT_EQ(driver.sendText(text, herdrPane("w1:p1")).error(), MultiplexerError::unsafeText()) << text;
  }
  EXPECT_TRUE(herdr.calls().empty());
}

TEST_F(HerdrDriver, EmptyInputRunsNothingEvenForAnUnsafePane) {
  ASSERT_TRUE(driver.sendText("", herdrPane("w1:p1; rm")).hasValue());
  ASSERT_TRUE(driver.send({}, herdrPane("-x")).hasValue());
  EXPECT_TRUE(herdr.calls().empty());
}

TEST_F(HerdrDriver, UnsafePaneIdentifiersRunNothing) {
  for (const std::string& id : std::vector<std::string>{"", "-w1", "w1 p1", "w1/p1", "w1:p1;ls", std::string(65, 'a'), "pané"}) {
    const HostedPane pane = herdrPane(id);
    EXPECT_EQ(driver.focus(pane).error(), MultiplexerError::unsafeIdentifier()) << id;
    EXPECT_EQ(driver.sendText("-x", pane).error(), MultiplexerError::unsafeIdentifier()) << id;
    EXPECT_EQ(driver.send({TerminalKey::enter()}, pane).error(), MultiplexerError::unsafeIdentifier()) << id;
    EXPECT_EQ(driver.visibleText(pane, 10).error(), MultiplexerError::unsafeIdentifier()) << id;
  }
  EXPECT_TRUE(herdr.calls().empty());
}

TEST_F(HerdrDriver, ReadsTheVisibleLinesWithinOneToTwoHundred) {
  herdr.answer("pane-read", "> Allow this edit?\n  1. Yes\n  2. No\n");
  for (const auto& [asked, sent] : std::vector<std::pair<int, std::string>>{
           {40, "40"}, {0, "1"}, {-3, "1"}, {1, "1"}, {200, "200"}, {500, "200"}, {INT32_MIN, "1"}, {INT32_MAX, "200"}}) {
    const auto text = driver.visibleText(herdrPane("w1:p1"), asked);
    ASSERT_TRUE(text.hasValue());
    EXPECT_EQ(*text, "> Allow this edit?\n  1. Yes\n  2. No\n");
    EXPECT_EQ(herdr.calls().back(),
              (std::vector<std::string>{"pane", "read", "w1:p1", "--source", "visible", "--lines", sent, "--format",
                                        "text"}))
        << asked;
  }
}

TEST_F(HerdrDriver, ReadsTextFromAJsonAnswerAndRefusesAJsonArray) {
  herdr.answer("pane-read", R"({"result":{"pane_read":{"text":"from json"}}})");
  EXPECT_EQ(driver.visibleText(herdrPane("w1:p1"), 5).value(), "from json");
  herdr.answer("pane-read", "[1, 2, 3]\n");
  EXPECT_EQ(driver.visibleText(herdrPane("w1:p1"), 5).error(), MultiplexerError::unreadable());
}

TEST_F(HerdrDriver, AFloodOfTextIsReturnedWholeAndExcerptedWithinBounds) {
  std::string flood;
  for (int line = 0; flood.size() < 4'000'000; ++line) {
    flood += "\x1b[1;32mline " + std::to_string(line) + "\x1b[0m " + std::string(300, 'x') + "\r\n";
  }
  herdr.answer("pane-read", flood);
  const auto text = driver.visibleText(herdrPane("w1:p1"), 40);
  ASSERT_TRUE(text.hasValue());
  EXPECT_EQ(text->size(), flood.size());
  const std::string excerpt = PaneText::excerpt(*text);
  EXPECT_LE(excerpt.size(), 2048u);
  EXPECT_EQ(excerpt.find('\x1b'), std::string::npos);
  EXPECT_EQ(excerpt.find('\r'), std::string::npos);
  EXPECT_TRUE(excerpt.starts_with("line ")) << excerpt.substr(0, 40);
}

}  // namespace herdrMultiplexerTests
}  // namespace
}  // namespace vessamire
