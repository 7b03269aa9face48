/*
 * Runs small shell scripts and /bin/cat as real processes to fix what `run` gives back: the exit
 * status with the standard output, or a failure when the program did not start or was ended by a
 * signal. `succeed`, which builds on `run`, is first tested on a recording fake for its mapping to
 * `MultiplexerError` and then once with real programs. Time-outs are generous where the program
 * should finish and short only where the time-out itself is tested, so a busy machine does not
 * fail a test.
 */
#include "Terminal/CommandRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "RecordingCommandRunner.h"
#include "Scripts.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace commandRunnerTests {

using testing::TemporaryDirectory;
using testing::writeScript;

TEST(ProcessCommandRunner, GivesTheExitStatusAndOutput) {
  TemporaryDirectory directory;
  // The script prints no final line break, and a nonzero status does not turn the run into a
  // failure: status 3 comes back together with the whole output.
  const auto script = writeScript(directory, "three", "printf 'partial\\nanswer'\nexit 3\n");
  const ProcessCommandRunner runner(20);
  const auto output = runner.run(script, {});
  ASSERT_TRUE(output.hasValue());
  EXPECT_EQ(*output, (CommandOutput{3, "partial\nanswer"}));
}

TEST(ProcessCommandRunner, PassesArgumentsUnchanged) {
  TemporaryDirectory directory;
  const auto script = writeScript(directory, "arguments", "for a in \"$0\" \"$@\"; do printf '[%s]' \"$a\"; done\n");
  // No shell may stand between caller and program: it would expand "$HOME", end the command at the
  // semicolon, split "two words" and drop the empty argument. The script prints "$0" too, which
  // shows that it is called by its full path.
  const auto output = ProcessCommandRunner(20).run(script, {"", "two words", "-x", "$HOME", "semi;"});
  ASSERT_TRUE(output.hasValue());
  EXPECT_EQ(output->standardOutput, "[" + script + "][][two words][-x][$HOME][semi;]");
}

TEST(ProcessCommandRunner, StandardErrorIsDiscarded) {
  TemporaryDirectory directory;
  // The error line is written between two output lines, so it would show up in the middle if the
  // two streams were merged.
  const auto script = writeScript(directory, "both", "echo out\necho err >&2\necho more\n");
  const auto output = ProcessCommandRunner(20).run(script, {});
  ASSERT_TRUE(output.hasValue());
  EXPECT_EQ(*output, (CommandOutput{0, "out\nmore\n"}));
}

TEST(ProcessCommandRunner, ProgramsThatCannotStart) {
  TemporaryDirectory directory;
  const auto plain = directory.write("not-executable", "#!/bin/sh\necho no\n");
  testing::changeMode(plain, 0644);
  // A missing file, a file without the execute permission, a directory and an empty path all count
  // as not started. None may come back as an exit status from a child that failed to run the
  // program.
  for (const std::string& path : {directory / "missing", plain, directory.path(), std::string("")}) {
    const auto output = ProcessCommandRunner(20).run(path, {});
    ASSERT_FALSE(output.hasValue()) << path;
    EXPECT_EQ(output.error(), CommandFailure::couldNotStart) << path;
  }
}

TEST(ProcessCommandRunner, ProgramIgnoringSigtermIsKilled) {
  TemporaryDirectory directory;
  // It notes when it ignores SIGTERM; the time-out leaves it time enough for
  // that on a busy machine, so the SIGTERM it gets is the one it ignores.
  const auto script = writeScript(directory, "stubborn",
                                  "trap '' TERM\n: > \"$0.ignoring\"\nwhile :; do sleep 1; done\n");
  // The loop never ends by itself and SIGTERM has no effect on it, so `run` can only return by
  // going on to SIGKILL.
  const auto output = ProcessCommandRunner(5).run(script, {});
  ASSERT_FALSE(output.hasValue());
  EXPECT_EQ(output.error(), CommandFailure::timedOut);
  EXPECT_TRUE(std::filesystem::exists(script + ".ignoring"));
}

TEST(ProcessCommandRunner, ProgramSleepingPastTheTimeOutTimesOut) {
  TemporaryDirectory directory;
  // With `exec` the sleep takes the shell's place, so the process that is stopped is the sleep
  // itself and no child is left holding the output pipe open.
  const auto script = writeScript(directory, "sleeper", "exec sleep 30\n");
  const auto output = ProcessCommandRunner(0.1).run(script, {});
  ASSERT_FALSE(output.hasValue());
  EXPECT_EQ(output.error(), CommandFailure::timedOut);
}

TEST(ProcessCommandRunner, ProgramEndedByAnotherSignalCountsAsTimedOut) {
  TemporaryDirectory directory;
  // The script ends itself long before the 20 seconds are over. Ended by a signal, it has no exit
  // status to give, and the result is `timedOut` although no time ran out.
  const auto script = writeScript(directory, "self-kill", "kill -INT $$\nsleep 30\n");
  const auto output = ProcessCommandRunner(20).run(script, {});
  ASSERT_FALSE(output.hasValue());
  EXPECT_EQ(output.error(), CommandFailure::timedOut);
}

TEST(ProcessCommandRunner, LargeInputDoesNotBlockReadingTheOutput) {
  std::string input;
  // Over six million bytes, far more than pipes hold. `cat` writes while it reads, so a runner
  // that wrote all its input before reading any output would wait forever: `cat` would stop on its
  // full output and no longer take input.
  for (int i = 0; input.size() < 6'000'000; ++i) input += "line " + std::to_string(i) + "\n";
  const auto output = ProcessCommandRunner(60).run("/bin/cat", {}, input);
  ASSERT_TRUE(output.hasValue());
  EXPECT_EQ(output->status, 0);
  // Compared inside `EXPECT_TRUE`, so that a failure prints the size and not megabytes of text.
  EXPECT_TRUE(output->standardOutput == input) << output->standardOutput.size() << " bytes back";
}

TEST(ProcessCommandRunner, ProgramThatDoesNotReadItsInputIsNotDisturbed) {
  TemporaryDirectory directory;
  // The script closes its standard input at once and then prints, so its output must still arrive
  // after the writes have failed.
  const auto script = writeScript(directory, "deaf", "exec 0<&-\necho done\n");
  // Several pipe buffers' worth: the writes meet a closed pipe, which must
  // neither raise SIGPIPE in this process nor fail the call.
  const auto output = ProcessCommandRunner(20).run(script, {}, std::string(4'000'000, 'x'));
  ASSERT_TRUE(output.hasValue());
  EXPECT_EQ(*output, (CommandOutput{0, "done\n"}));
}

TEST(ProcessCommandRunner, WithoutInputTheProgramReadsEndOfFile) {
  // If the program were given this process's own standard input, `cat` could wait on it until the
  // time-out; an immediate end of input gives status 0 and no output.
  const auto output = ProcessCommandRunner(20).run("/bin/cat", {});
  ASSERT_TRUE(output.hasValue());
  EXPECT_EQ(*output, (CommandOutput{0, ""}));
}

// One outcome of `run` and what `succeed` must make of it. `errorCode` may be null, which means
// that no code is looked for in the output.
struct SucceedCase {
  const char* label;
  testing::RecordingCommandRunner::Answer answer;
  CommandErrorCode errorCode;
  Expected<std::string, MultiplexerError> expected;
};

TEST(CommandRunnerSucceed, MapsEveryOutcome) {
  // Takes the text before the first space as the code: "pane_gone here" gives "pane_gone", while
  // "nonsense" has no space and gives none.
  const CommandErrorCode firstWord = [](std::string_view output) -> std::optional<std::string> {
    const auto space = output.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    return std::string(output.substr(0, space));
  };
  // The reader is asked only about a nonzero status; with status 0 the same text is returned
  // whole. A refusal keeps its status whether or not a code was found, so "nonsense" with status 2
  // becomes `failed(2)`. Both ways of not finishing become `unavailable`.
  const std::vector<SucceedCase> cases{
      {"success", CommandOutput{0, "listing"}, nullptr, std::string("listing")},
      {"success ignores the code reader", CommandOutput{0, "pane_gone here"}, firstWord,
       std::string("pane_gone here")},
      {"refusal without reader", CommandOutput{3, "pane_gone here"}, nullptr, MultiplexerError::failed(3)},
      {"refusal with code", CommandOutput{1, "pane_gone here"}, firstWord,
       MultiplexerError::failed(1, "pane_gone")},
      {"refusal the reader cannot read", CommandOutput{2, "nonsense"}, firstWord, MultiplexerError::failed(2)},
      {"did not start", CommandFailure::couldNotStart, firstWord, MultiplexerError::unavailable()},
      {"timed out", CommandFailure::timedOut, nullptr, MultiplexerError::unavailable()},
  };
  for (const auto& c : cases) {
    testing::RecordingCommandRunner runner;
    runner.answers = {c.answer};
    const auto result = runner.succeed("/usr/bin/tool", {"a", "b"}, c.errorCode);
    // Asserted before either side is read, because the branches below take the value or the error
    // of both results.
    ASSERT_EQ(result.hasValue(), c.expected.hasValue()) << c.label;
    if (result) {
      EXPECT_EQ(*result, *c.expected) << c.label;
    } else {
      EXPECT_EQ(result.error(), c.expected.error()) << c.label;
    }
    // The program and its arguments go through unchanged, and a refusal is not tried again.
    EXPECT_EQ(runner.calls(), (std::vector<testing::RecordedCommand>{{"/usr/bin/tool", {"a", "b"}}})) << c.label;
  }
}

TEST(CommandRunnerSucceed, RealProgramsThroughTheProcessRunner) {
  TemporaryDirectory directory;
  const auto script = writeScript(directory, "three", "echo refused\nexit 3\n");
  const ProcessCommandRunner runner(20);
  const auto refused = runner.succeed(script, {});
  ASSERT_FALSE(refused.hasValue());
  // The script prints "refused", but without a reader that text is not turned into a code; only
  // the status is kept.
  EXPECT_EQ(refused.error(), MultiplexerError::failed(3));
  const auto missing = runner.succeed(directory / "missing", {});
  ASSERT_FALSE(missing.hasValue());
  // A program that is not there is told apart from one that ran and refused.
  EXPECT_EQ(missing.error(), MultiplexerError::unavailable());
}

}  // namespace commandRunnerTests
}  // namespace
}  // namespace vessamire
