// The lines under lumbra-watch's table while several Claude Code sessions
// wait at once, as a user meets them (AnsweringWatch.h): each session's
// alert stays while its row waits, whatever other lines come (what was
// sent, refusals), and a terminal too short for every alert says how many
// more sessions wait. The watch runs before the sessions ask, so that
// their questions are news and alert.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AnsweringWatch.h"
#include "TableView.h"
#include "WatchProgram.h"

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchProgramAlertTests {

using testing::AnsweringWatch;
using testing::hasLine;
using testing::rowShows;
using testing::transcriptFolder;
using testing::TwoPartTurn;
using testing::writtenIn;
using vessamire::testing::AgentRunning;

const std::string alphaAlert = "Claude Code needs you: alpha: Question for you";
const std::string charlieAlert = "Claude Code needs you: charlie: Question for you";
const std::string alertStart = "Claude Code needs you: ";
const std::string sentToAlpha = "Sent to Claude Code in alpha (tmux).";
const std::string cachePart = "  Cache: Which cache should the service use?";
const std::string choosing = "[1-9] choose  [t] type an answer";

size_t alertsOn(const std::vector<std::string>& screen) {
  return static_cast<size_t>(std::count_if(screen.begin(), screen.end(),
                                           [](const std::string& line) { return line.starts_with(alertStart); }));
}

// The projects of the table's rows that wait.
std::vector<std::string> waitingRows(const std::vector<std::string>& screen) {
  std::vector<std::string> projects;
  for (const std::string& line : screen) {
    if (!line.starts_with("Claude Code  ") || line.find("  waiting for you") == std::string::npos) continue;
    const std::string rest = line.substr(std::string("Claude Code  ").size());
    projects.push_back(rest.substr(0, rest.find(' ')));
  }
  return projects;
}

// The sessions the line of those waiting names, as a set.
std::vector<std::string> namedWaiting(const std::vector<std::string>& screen) {
  const std::string start = "Waiting for you: ";
  std::vector<std::string> names;
  for (const std::string& line : screen) {
    if (!line.starts_with(start)) continue;
    for (size_t at = start.size(); at <= line.size();) {
      const size_t end = std::min(line.find(", ", at), line.size());
      names.push_back(line.substr(at, end - at));
      at = end + 2;
    }
  }
  std::ranges::sort(names);
  return names;
}

class WatchAlerts : public AnsweringWatch {
 protected:
  // lumbra-watch on a terminal `rows` high, running before any session
  // writes, finding the private server's panes.
  void startWatchFirst(int rows, int columns = 160) {
    watch = std::make_unique<vessamire::testing::PseudoTerminalProgram>(
        vessamire::testing::watchProgram(), std::vector<std::string>{"lumbra-watch", "--no-notify"},
        vessamire::testing::PseudoTerminalProgram::Options{
            .environment = watchHome.environment({{"TMUX_TMPDIR", directory.path()}}),
            .columns = columns,
            .rows = rows});
    ASSERT_TRUE(watch->started());
    ASSERT_TRUE(vessamire::testing::awaitWatchRunning(watchHome)) << screen();
  }

  // A session of its own working in `folder` asks the one-part question of
  // the fixture (its last line), as Claude Code writes it there now.
  void askFrom(const std::string& folder, const std::string& session) const {
    const auto lines = vessamire::testing::questionTurnLines();
    for (const size_t index :
         {vessamire::testing::prompt, vessamire::testing::textBeforeQuestion, vessamire::testing::question}) {
      std::string line = writtenIn(lines[index], folder);
      const std::string& recorded = vessamire::testing::fixtureSession;
      for (size_t at = line.find(recorded); at != std::string::npos; at = line.find(recorded, at + session.size())) {
        line.replace(at, recorded.size(), session);
      }
      watchHome.appendTranscriptLine(line, session, transcriptFolder(folder));
    }
  }

  // Until both sessions' alerts show, charlie's (the older) first.
  void awaitBothAlerts() const {
    ASSERT_TRUE(awaitScreen([](const auto& screen) {
      const auto charlie = std::find(screen.begin(), screen.end(), charlieAlert);
      return charlie != screen.end() && std::find(charlie, screen.end(), alphaAlert) != screen.end();
    })) << screen();
  }
};

const std::string charlieSession = "5a0c7c2e-2f1d-4b8e-9d3a-7e6f5b4c3a21";

// Charlie asks, then alpha asks a question of two parts, answered part by
// part from the table: what was sent is one line, counted, and charlie's
// alert stays all along. Answered in Claude Code's dialog, alpha's alert
// leaves with its wait; charlie's stays.
TEST_F(WatchAlerts, AnotherSessionsAlertStaysWhileOneIsAnsweredPartByPart) {
  const std::string charlie = folder("projects/charlie");
  const std::string charliePane = openPane(charlie, recordingAgent(home + "/charlie-read.bin"));
  pane = openPane(alpha, recordingAgent(record));
  ASSERT_FALSE(pane.empty());
  ASSERT_FALSE(charliePane.empty());
  ASSERT_NO_FATAL_FAILURE(awaitAgentInFront());
  ASSERT_NO_FATAL_FAILURE(startWatchFirst(30));

  askFrom(charlie, charlieSession);
  ASSERT_TRUE(awaitLine(charlieAlert)) << screen();
  const auto turn = TwoPartTurn::lines();
  writeTranscript({turn[TwoPartTurn::prompt], turn[TwoPartTurn::textBeforeQuestion], turn[TwoPartTurn::question]});
  ASSERT_NO_FATAL_FAILURE(awaitBothAlerts());

  // Two wait: the first ↓ selects the first row, which may be charlie's.
  watch->send("j");
  const auto selected =
      awaitScreen([](const auto& screen) { return !screen.empty() && screen.back().ends_with(choosing); });
  ASSERT_TRUE(selected) << screen();
  if (!hasLine(*selected, cachePart)) watch->send("j");
  ASSERT_TRUE(awaitScreen([](const auto& screen) {
    return hasLine(screen, cachePart) && hasLine(screen, "  1. Redis   2. Memcached   3. In-process");
  })) << screen();

  watch->send("2");
  ASSERT_TRUE(awaitScreen([](const auto& screen) {
    return hasLine(screen, "  Answered: Memcached") && hasLine(screen, sentToAlpha);
  })) << screen();
  ASSERT_NO_FATAL_FAILURE(awaitBothAlerts());
  watch->send("3");
  const auto answered = awaitScreen([](const auto& screen) {
    return hasLine(screen, "  Answered: Warning") && hasLine(screen, sentToAlpha + " (×2)");
  });
  ASSERT_TRUE(answered) << screen();
  EXPECT_TRUE(hasLine(*answered, charlieAlert)) << screen();
  EXPECT_TRUE(hasLine(*answered, alphaAlert)) << screen();
  EXPECT_FALSE(hasLine(*answered, sentToAlpha)) << "said twice:" << screen();
  EXPECT_TRUE(rowShows(*answered, "waiting for you")) << screen();
  EXPECT_EQ(receivedBeforeMarker(pane, record), "23");

  writeTranscript({turn[TwoPartTurn::answers]});
  const auto working = awaitScreen([](const auto& screen) { return rowShows(screen, "working"); });
  ASSERT_TRUE(working) << screen();
  EXPECT_FALSE(hasLine(*working, alphaAlert)) << screen();
  EXPECT_TRUE(hasLine(*working, charlieAlert)) << screen();
  stopWatch();
}

// Keys that need a session, pressed while two wait and none is selected,
// are refused three times: one line, counted, and both alerts stay. Once a
// row is selected the refusal no longer holds and leaves.
TEST_F(WatchAlerts, RefusalsLeaveEveryAlertInSight) {
  const std::string charlie = folder("projects/charlie");
  const AgentRunning alphaRuns("claude", alpha);
  const AgentRunning charlieRuns("claude", charlie);
  ASSERT_NO_FATAL_FAILURE(startWatchFirst(30));
  askFrom(charlie, charlieSession);
  ASSERT_TRUE(awaitLine(charlieAlert)) << screen();
  askFrom(alpha, vessamire::testing::fixtureSession);
  ASSERT_NO_FATAL_FAILURE(awaitBothAlerts());

  const std::string selectFirst(TableView::selectFirst);
  watch->send("1");
  ASSERT_TRUE(awaitLine(selectFirst)) << screen();
  watch->send("t");
  ASSERT_TRUE(awaitLine(selectFirst + " (×2)")) << screen();
  watch->send("\r");
  const auto refused = awaitLine(selectFirst + " (×3)");
  ASSERT_TRUE(refused) << screen();
  EXPECT_TRUE(hasLine(*refused, charlieAlert)) << screen();
  EXPECT_TRUE(hasLine(*refused, alphaAlert)) << screen();

  // A row selected, there is a session to act on: the refusal leaves.
  watch->send("j");
  const auto selected =
      awaitScreen([](const auto& screen) { return !screen.empty() && screen.back().ends_with(choosing); });
  ASSERT_TRUE(selected) << screen();
  for (const std::string& line : *selected) EXPECT_FALSE(line.starts_with(selectFirst)) << screen();
  EXPECT_TRUE(hasLine(*selected, charlieAlert)) << screen();
  stopWatch();
}

// Five sessions wait on a terminal six lines high: under the header and
// "+5 more" the two oldest alerts show, then how many more sessions wait,
// then the keys.
TEST_F(WatchAlerts, AShortTerminalSaysHowManyMoreSessionsWait) {
  std::vector<std::unique_ptr<AgentRunning>> runs;
  std::vector<std::string> folders;
  for (const char* name : {"one", "two", "three", "four", "five"}) {
    folders.push_back(folder("projects/" + std::string(name)));
    runs.push_back(std::make_unique<AgentRunning>("claude", folders.back()));
  }
  ASSERT_NO_FATAL_FAILURE(startWatchFirst(6));
  for (size_t i = 0; i < folders.size(); ++i) {
    askFrom(folders[i], "5a0c7c2e-2f1d-4b8e-9d3a-7e6f5b4c3a3" + std::to_string(i));
    // Each alerts before the next asks, so which are the oldest is known:
    // its own line, or its name on the line of those the rows show waiting.
    if (i < 2) {
      ASSERT_TRUE(awaitScreen(
          [&](const auto& screen) { return alertsOn(screen) + namedWaiting(screen).size() == i + 1; }))
          << screen();
    }
  }
  const auto crowded = awaitLine("3 more sessions wait for you.");
  ASSERT_TRUE(crowded) << screen();
  ASSERT_EQ(crowded->size(), 6u) << screen();
  EXPECT_TRUE(crowded->front().starts_with("AGENT")) << screen();
  EXPECT_EQ(std::vector<std::string>(crowded->begin() + 1, crowded->end()),
            (std::vector<std::string>{"+5 more", "Claude Code needs you: one: Question for you",
                                      "Claude Code needs you: two: Question for you", "3 more sessions wait for you.",
                                      "[q] quit  [↑↓] select  [Enter] go to the session"}))
      << screen();
  stopWatch();
}

// Five sessions wait on a terminal of 80 by 10, as in a tmux pane: every
// row shows what it asks, so their alerts fold into one line naming them,
// and refusals take what is left. Once a row is selected the refusal to
// act on none leaves; the selected row and its question stay, and the
// sessions out of sight are either alerted or counted.
TEST_F(WatchAlerts, OnAShortTerminalTheRowsComeFirst) {
  const std::vector<std::string> names = {"five", "four", "one", "three", "two"};  // sorted
  std::vector<std::unique_ptr<AgentRunning>> runs;
  std::vector<std::string> folders;
  for (const std::string& name : names) {
    folders.push_back(folder("projects/" + name));
    runs.push_back(std::make_unique<AgentRunning>("claude", folders.back()));
  }
  ASSERT_NO_FATAL_FAILURE(startWatchFirst(10, 80));
  for (size_t i = 0; i < folders.size(); ++i) {
    askFrom(folders[i], "5a0c7c2e-2f1d-4b8e-9d3a-7e6f5b4c3a4" + std::to_string(i));
  }
  const auto folded = awaitScreen([&](const auto& screen) { return namedWaiting(screen) == names; });
  ASSERT_TRUE(folded) << screen();
  EXPECT_EQ(waitingRows(*folded).size(), names.size()) << screen();
  EXPECT_EQ(alertsOn(*folded), 0u) << screen();

  const std::string selectFirst(TableView::selectFirst);
  for (const char* key : {"1", "t", "\r"}) watch->send(key);
  const auto refused = awaitLine(selectFirst + " (×3)");
  ASSERT_TRUE(refused) << screen();
  EXPECT_EQ(waitingRows(*refused).size(), names.size()) << screen();
  EXPECT_EQ(namedWaiting(*refused), names) << screen();

  watch->send("j");
  const auto selected = awaitScreen([](const auto& screen) {
    return !screen.empty() && screen.back() == "[t] type an answer";
  });
  ASSERT_TRUE(selected) << screen();
  for (const std::string& line : *selected) EXPECT_FALSE(line.starts_with(selectFirst)) << screen();
  const auto rows = waitingRows(*selected);
  ASSERT_FALSE(rows.empty()) << screen();
  size_t alerted = 0;
  size_t counted = 0;
  for (const std::string& line : *selected) {
    if (line.starts_with(alertStart)) ++alerted;
    if (line.ends_with(" more sessions wait for you.")) counted = std::stoul(line);
  }
  EXPECT_EQ(rows.size() + alerted + counted, names.size()) << screen();
  stopWatch();
}

}  // namespace watchProgramAlertTests
}  // namespace
}  // namespace vessamire::watch
