// A Claude Code question of two parts answered from lumbra-watch's table,
// as a user does it (AnsweringWatch.h): Claude Code's dialog takes a digit
// as the answer to the part it shows and moves on to the next, then waits
// for Enter on its review of the answers. The table numbers the options of
// the part the dialog shows, so each digit lands where its number is
// shown; the row keeps waiting until the transcript shows the answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "AnsweredParts.h"
#include "AnsweringWatch.h"
#include "WatchProgram.h"

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchProgramQuestionPartsTests {

using testing::AnsweringWatch;
using testing::hasLine;
using testing::rowShows;

using testing::TwoPartTurn;

const std::string delivered = "Sent to Claude Code in alpha (tmux).";
const std::string cachePart = "  Cache: Which cache should the service use?";
const std::string cacheOptions = "  1. Redis   2. Memcached   3. In-process";
const std::string levelPart = "  Log level: Which log level should the service write?";
const std::string levelOptions = "  1. Debug   2. Info   3. Warning   4. Error";
const std::string choosing = "[1-9] choose  [t] type an answer";

// The lines under the table's rows, from the question's first line on.
std::vector<std::string> questionLines(const std::vector<std::string>& screen) {
  const auto first = std::find(screen.begin(), screen.end(), cachePart);
  return {first, screen.end()};
}

class WatchQuestionParts : public AnsweringWatch {
 protected:
  // A recording agent in its pane asks the question of two parts; the
  // watch runs with its row selected, the first part's options numbered.
  void askInTwoParts() {
    pane = openPane(alpha, recordingAgent(record));
    ASSERT_FALSE(pane.empty());
    const auto lines = TwoPartTurn::lines();
    writeTranscript(
        {lines[TwoPartTurn::prompt], lines[TwoPartTurn::textBeforeQuestion], lines[TwoPartTurn::question]});
    ASSERT_NO_FATAL_FAILURE(awaitAgentInFront());
    ASSERT_NO_FATAL_FAILURE(startWatch());
    watch->send("j");
    ASSERT_TRUE(awaitScreen([](const auto& screen) {
      return questionLines(screen) == std::vector<std::string>{cachePart,
                                                                cacheOptions,
                                                                levelPart,
                                                                "  - Debug   - Info   - Warning   - Error",
                                                                "[q] quit  [↑↓] select  [Enter] go to the session  " +
                                                                    choosing};
    })) << screen();
  }

  // Until the row waits and the lines under it are `lines`.
  std::optional<std::vector<std::string>> awaitWaitingWith(const std::vector<std::string>& lines) const {
    return awaitScreen([&](const auto& screen) {
      return rowShows(screen, "waiting for you") && questionLines(screen) == lines;
    });
  }
};

TEST_F(WatchQuestionParts, EachDigitAnswersThePartItsNumberIsShownFor) {
  ASSERT_NO_FATAL_FAILURE(askInTwoParts());

  // The first part's answer: the row keeps waiting, the second part's
  // options are numbered now.
  watch->send("2");
  const auto first = awaitWaitingWith({cachePart, "  Answered: Memcached", levelPart, levelOptions,
                                       "[q] quit  [↑↓] select  [Enter] go to the session  " + choosing});
  ASSERT_TRUE(first) << screen();
  EXPECT_TRUE(hasLine(*first, delivered)) << screen();
  EXPECT_EQ(receivedBeforeMarker(pane, record), "2");

  // The second part's, read off the table as "3. Warning": the review is
  // left to Claude Code's dialog, and no digit is offered any more.
  watch->send("3");
  const std::string finish = "  " + AnsweredParts::finishInDialog("Claude Code");
  ASSERT_TRUE(awaitWaitingWith({cachePart, "  Answered: Memcached", levelPart, "  Answered: Warning", finish,
                                "[q] quit  [↑↓] select  [Enter] go to the session  [t] type an answer"}))
      << screen();
  EXPECT_EQ(receivedBeforeMarker(pane, record), "2Z3");

  // A digit now types nothing and says where to finish.
  watch->send("1");
  ASSERT_TRUE(awaitLine("Claude Code in alpha: " + AnsweredParts::finishInDialog("Claude Code"))) << screen();
  EXPECT_EQ(receivedBeforeMarker(pane, record), "2Z3Z");

  // Submitted in the dialog, the answers reach the transcript: the row
  // works on, and what was answered here goes with the question.
  writeTranscript({TwoPartTurn::lines()[TwoPartTurn::answers]});
  ASSERT_TRUE(awaitScreen([](const auto& screen) {
    return rowShows(screen, "working") && questionLines(screen).empty();
  })) << screen();
  stopWatch();
}

// Taken to the agent's pane, the user may answer parts there, out of the
// watch's sight: the table then offers no digit for the question.
TEST_F(WatchQuestionParts, AfterGoingToTheDialogNoDigitIsOffered) {
  ASSERT_TRUE(server.attachClient("main")) << "no client attached";
  ASSERT_NO_FATAL_FAILURE(askInTwoParts());
  watch->send("2");
  ASSERT_TRUE(awaitWaitingWith({cachePart, "  Answered: Memcached", levelPart, levelOptions,
                                "[q] quit  [↑↓] select  [Enter] go to the session  " + choosing}))
      << screen();

  watch->send("\r");
  const std::string unknown = AnsweredParts::unknownInDialog("Claude Code");
  ASSERT_TRUE(awaitWaitingWith({cachePart, "  - Redis   - Memcached   - In-process", levelPart,
                                "  - Debug   - Info   - Warning   - Error", "  " + unknown,
                                "[q] quit  [↑↓] select  [Enter] go to the session  [t] type an answer"}))
      << screen();
  watch->send("3");
  ASSERT_TRUE(awaitLine("Claude Code in alpha: " + unknown)) << screen();
  EXPECT_EQ(receivedBeforeMarker(pane, record), "2");
  stopWatch();
}

}  // namespace watchProgramQuestionPartsTests
}  // namespace
}  // namespace vessamire::watch
