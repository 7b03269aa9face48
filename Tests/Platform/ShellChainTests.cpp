/*
 * Runs shell commands with a given input and an open descriptor for their output, then compares
 * the ending and the bytes written. The cases have a file of their own for the output, so nothing
 * carries over.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "Platform/Files.h"
#include "Platform/ShellChain.h"
#include "TemporaryDirectory.h"

namespace vessamire::platform {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace shellChainTests {

using vessamire::testing::TemporaryDirectory;

TEST(ShellChain, RunsTheCommandWithItsInputAndReportsHowItEnded) {
  struct Case {
    std::string command;
    std::string input;
    ShellEnding ending;
    std::string output;
  };
  // A command may leave input unread: the third case takes "one" and ignores the second line. In
  // the last, the text sent to standard error must not reach the output file.
  const std::vector<Case> cases = {
      {"tr a-z A-Z", "status line", {ShellEnding::Kind::exited, 0}, "STATUS LINE"},
      {"cat; exit 7", "", {ShellEnding::Kind::exited, 7}, ""},
      {"read first; echo \"$first\"", "one\ntwo\n", {ShellEnding::Kind::exited, 0}, "one\n"},
      {"kill -TERM $$", "x", {ShellEnding::Kind::signalled, SIGTERM}, ""},
      {"echo to-error >&2; printf out", "", {ShellEnding::Kind::exited, 0}, "out"},
  };
  for (const auto& each : cases) {
    TemporaryDirectory dir;
    const std::string path = dir / "out";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const auto ended = runShellChain(each.command, each.input, fd);
    ::close(fd);
    // Exit code 7 or death by SIGTERM is still a value; an error means that the command could not
    // be run.
    ASSERT_TRUE(ended) << each.command;
    EXPECT_EQ(*ended, each.ending) << each.command;
    EXPECT_EQ(readFile(path), each.output) << each.command;
  }
}

TEST(ShellChain, RefusesACommandHoldingANul) {
  // The length 8 keeps the NUL and the b after it; without it the string would end at "echo a".
  const auto ended = runShellChain(std::string("echo a\0b", 8), "", STDOUT_FILENO);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error(), (SystemFailure{"posix_spawn", EINVAL}));
}

}  // namespace shellChainTests
}  // namespace
}  // namespace vessamire::platform
