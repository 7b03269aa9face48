// What the card says after sending, and how long an answer settles.
#include <gtest/gtest.h>

#include "Terminal/AnswerReceipt.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace answerReceiptTests {

// Builds a receipt for a message sent at 1000 about a question asked at 990. The tests measure
// from these two times: a `now` of 1005.9 is 5.9 seconds after sending, and `isFor` has to be
// given exactly 990 to match.
AnswerReceipt sentTo(std::optional<std::string> destination, bool isAnswer = true) {
  return AnswerReceipt{AnswerReceipt::Sent{}, isAnswer, std::move(destination), 1000.0, 990.0};
}

TEST(AnswerReceiptTest, Lines) {
  using Line = AnswerReceipt::Line;
  struct Case {
    const char* label;
    AnswerReceipt receipt;
    Time now;
    std::optional<Line> line;
  };
  // The wording turns at six seconds: at 1005.9 an answer is simply sent, at 1006.0 it reads as
  // unanswered. After that time a message that is no answer has no line at all, since no question
  // waits on it. A failure shows at once, here after half a second.
  const std::vector<Case> cases = {
      {"just sent", sentTo("tmux"), 1005.9, Line{"Sent to Codex in tmux.", false}},
      {"just sent, no destination", sentTo(std::nullopt), 1000.0, Line{"Sent to Codex.", false}},
      {"settled, still asking", sentTo("tmux"), 1006.0,
       Line{"Sent to tmux, but Codex is still asking. Try again, or answer in the terminal.", true}},
      {"settled, no destination", sentTo(std::nullopt), 1100.0,
       Line{"Sent, but Codex is still asking. Try again, or answer in the terminal.", true}},
      {"settled, not an answer", sentTo("iTerm", false), 1006.0, std::nullopt},
      {"failed",
       AnswerReceipt{AnswerReceipt::Failed{"Its iTerm tab was not found"}, true, "iTerm", 1000.0, std::nullopt},
       1000.5, Line{"Not sent: Its iTerm tab was not found. Try again, or answer in the terminal.", true}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.receipt.line("Codex", c.now), c.line) << c.label;
}

// Settling needs both an answer and the `Sent` outcome, and the end is exclusive: 5.9 seconds
// still settles, 6.0 does not.
TEST(AnswerReceiptTest, SettlesForSixSeconds) {
  EXPECT_TRUE(sentTo("tmux").isSettling(1005.9));
  EXPECT_FALSE(sentTo("tmux").isSettling(1006.0));
  EXPECT_FALSE(sentTo("tmux", false).isSettling(1001.0));
  AnswerReceipt failed = sentTo("tmux");
  failed.outcome = AnswerReceipt::Failed{"x"};
  EXPECT_FALSE(failed.isSettling(1001.0));
  EXPECT_EQ(AnswerReceipt::settleTime, 6.0);
  EXPECT_EQ(AnswerReceipt::acknowledgementTime, 0.7);
}

// The times are matched exactly, and a missing time matches only a missing time. A receipt must
// not carry over to a later question, such as the one asked at 991.
TEST(AnswerReceiptTest, BelongsToTheQuestionAskedAtItsTime) {
  EXPECT_TRUE(sentTo("tmux").isFor(990.0));
  EXPECT_FALSE(sentTo("tmux").isFor(991.0));
  EXPECT_FALSE(sentTo("tmux").isFor(std::nullopt));
  AnswerReceipt unasked = sentTo("tmux");
  unasked.askedAt.reset();
  EXPECT_TRUE(unasked.isFor(std::nullopt));
  EXPECT_FALSE(unasked.isFor(990.0));
}

}  // namespace answerReceiptTests
}  // namespace
}  // namespace vessamire
