/*
 * Checks that a statusline capture takes the rate limits out of its JSON input, stores them in a
 * usage file, and hands the same input on to the command named in an installation record. The
 * chaining tests build the capture on a temporary directory, write the record there before
 * running, and go through captureInto, which gathers the resulting status and output. Stored
 * figures and record share that directory, so a test can seed or inspect either one. The last test
 * pins the refusal texts.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <string>

#include "Platform/Files.h"
#include "Stats/ClaudeUsageStatusline.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace claudeUsageStatuslineTests {

using testing::TemporaryDirectory;

constexpr Time now = 700000000;

// Keys are sorted and there are no spaces, because the tests compare the usage file with this text
// byte for byte.
const std::string rateLimits =
    R"({"five_hour":{"resets_at":1900000000,"used_percentage":42},"seven_day":{"resets_at":1900500000,"used_percentage":7.5}})";

// Only the previous entry varies between tests; it decides whether a command is chained and which
// one.
std::string recordWithPrevious(const Json& previous) {
  return json::write(Json{{"hadSetting", true}, {"installed", {{"type", "command"}, {"command", "capture"}}},
                          {"previous", previous}},
                     {.pretty = true});
}

// Runs the capture with its output going to a file, and gives that output.
struct CaptureRun {
  // Holds the chained command's exit status, or the error when the record could not be used.
  Expected<int, ClaudeUsageError> status;
  std::string output;
};

CaptureRun captureInto(const TemporaryDirectory& dir, const ClaudeUsageStatusline& capture, std::string_view input) {
  const std::string outputPath = dir / "output.txt";
  const int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  auto status = capture.captureAndChain(input, fd, now);
  ::close(fd);
  return {std::move(status), platform::readFile(outputPath).value_or("<none>")};
}

TEST(ClaudeUsageStatusline, ChainsThePreviousCommandWithTheSameInputAndPassesItsStatus) {
  TemporaryDirectory dir;
  ClaudeUsageStatusline capture(dir.path());
  // The command prints a prefix, copies its standard input, adds a newline and exits with 3, so
  // the output shows the input arrived unchanged and the status cannot be mistaken for a default
  // 0. The extra padding key must not hinder chaining.
  dir.write("claude-statusline-installation.json",
            recordWithPrevious({{"type", "command"}, {"command", "printf 'mine:'; cat; echo; exit 3"}, {"padding", 1}}));
  const std::string input = R"({"model":{"id":"opus"},"rate_limits":)" + rateLimits + "}";
  const CaptureRun run = captureInto(dir, capture, input);
  ASSERT_TRUE(run.status);
  EXPECT_EQ(*run.status, 3);
  EXPECT_EQ(run.output, "mine:" + input + "\n");
  // The rate limits are kept compactly.
  EXPECT_EQ(platform::readFile(capture.usageFile()), rateLimits);
}

TEST(ClaudeUsageStatusline, ACommandThatNeverReadsItsInputDoesNotBlockTheChain) {
  TemporaryDirectory dir;
  ClaudeUsageStatusline capture(dir.path());
  dir.write("claude-statusline-installation.json",
            recordWithPrevious({{"type", "command"}, {"command", "echo ignored input"}}));
  // Far more than a pipe holds, so a writer on this thread would block.
  const std::string input = R"({"padding":")" + std::string(4 * 1024 * 1024, 'x') + "\"}";
  const CaptureRun run = captureInto(dir, capture, input);
  ASSERT_TRUE(run.status);
  // Input left unread by the command must not turn its successful exit into a failure.
  EXPECT_EQ(*run.status, 0);
  EXPECT_EQ(run.output, "ignored input\n");
}

TEST(ClaudeUsageStatusline, KeepsTheOldFiguresWhenTheInputHasNoUsableRateLimits) {
  TemporaryDirectory dir;
  ClaudeUsageStatusline capture(dir.path());
  dir.write("claude-statusline-installation.json", recordWithPrevious({{"type", "command"}, {"command", "exit 0"}}));
  // Text that is not even JSON shows that a rejected input leaves the file's bytes alone rather
  // than rewriting them.
  const std::string old = dir.write("claude-rate-limits.json", "old figures");
  // In turn: malformed JSON, a root that is no object, limits that are no object, a percentage of
  // 101, and no limits at all. The command is still chained each time and gives 0.
  for (const std::string& input :
       {std::string("not json"), std::string("[]"), std::string(R"({"rate_limits":"none"})"),
        std::string(R"({"rate_limits":{"five_hour":{"used_percentage":101,"resets_at":1900000000}}})"),
        std::string(R"({"model":"opus"})")}) {
    const CaptureRun run = captureInto(dir, capture, input);
    ASSERT_TRUE(run.status) << input;
    EXPECT_EQ(*run.status, 0);
    EXPECT_EQ(platform::readFile(old), "old figures") << input;
  }
  // A slash in the figures is escaped, as the usage file always had it.
  const CaptureRun run = captureInto(
      dir, capture, R"({"rate_limits":{"five_hour":{"used_percentage":1,"resets_at":1900000000},"note":"a/b"}})");
  ASSERT_TRUE(run.status);
  // One window alone is enough to replace the old figures. The unknown note key survives, and
  // resets_at now precedes used_percentage because keys are written sorted.
  EXPECT_EQ(platform::readFile(old), R"({"five_hour":{"resets_at":1900000000,"used_percentage":1},"note":"a\/b"})");
}

TEST(ClaudeUsageStatusline, PrintsNothingWithoutAPreviousCommand) {
  TemporaryDirectory dir;
  ClaudeUsageStatusline capture(dir.path());
  // None of these holds a runnable command: null, a bare string, a command that is a number, and a
  // type other than command. Each counts as nothing to chain, giving status 0 and empty output
  // instead of an error.
  for (const Json& previous : {Json(nullptr), Json("echo text"), Json{{"type", "command"}, {"command", 5}},
                               Json{{"type", "static"}}}) {
    dir.write("claude-statusline-installation.json", recordWithPrevious(previous));
    const CaptureRun run = captureInto(dir, capture, R"({"rate_limits":)" + rateLimits + "}");
    ASSERT_TRUE(run.status) << previous.dump();
    EXPECT_EQ(*run.status, 0);
    EXPECT_EQ(run.output, "");
  }
  EXPECT_EQ(platform::readFile(capture.usageFile()), rateLimits);
}

TEST(ClaudeUsageStatusline, FailsOnlyOnTheRecordAndStillCapturesFirst) {
  TemporaryDirectory dir;
  ClaudeUsageStatusline capture(dir.path());
  // No record has been written yet, so reading it fails with ENOENT, yet the usage file checked
  // below already holds the new figures.
  const CaptureRun missing = captureInto(dir, capture, R"({"rate_limits":)" + rateLimits + "}");
  ASSERT_FALSE(missing.status);
  const auto* failure = std::get_if<ClaudeUsageFileFailure>(&missing.status.error());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->step, ClaudeUsageFileFailure::Step::readRecord);
  EXPECT_EQ(failure->system.code, ENOENT);
  EXPECT_EQ(platform::readFile(capture.usageFile()), rateLimits);

  dir.write("claude-statusline-installation.json", "{");
  const CaptureRun malformed = captureInto(dir, capture, "{}");
  ASSERT_FALSE(malformed.status);
  ASSERT_NE(std::get_if<ClaudeUsageFileFailure>(&malformed.status.error()), nullptr);
  EXPECT_EQ(std::get<ClaudeUsageFileFailure>(malformed.status.error()).step, ClaudeUsageFileFailure::Step::parseRecord);

  // Valid JSON that is not an object gets past parsing and is refused as invalid settings, not
  // reported as a file failure.
  dir.write("claude-statusline-installation.json", "[1]");
  const CaptureRun array = captureInto(dir, capture, "{}");
  ASSERT_FALSE(array.status);
  EXPECT_EQ(array.status.error(), ClaudeUsageError{ClaudeUsageRefusal::invalidSettings});
}

TEST(ClaudeUsageStatusline, SaysWhyItRefuses) {
  EXPECT_EQ(description(ClaudeUsageRefusal::invalidSettings),
            "Claude settings or the statusline backup are invalid. Repair the JSON before changing usage capture.");
  EXPECT_EQ(description(ClaudeUsageRefusal::changedStatusline),
            "Claude's statusline changed outside Lumbra. Restore the installed statusline before removing capture; "
            "the saved original has been kept.");
  EXPECT_EQ(description(ClaudeUsageRefusal::unsupportedStatusline),
            "Claude's statusline is not a command. Configure a command statusline before enabling capture.");
}

}  // namespace claudeUsageStatuslineTests
}  // namespace
}  // namespace vessamire
