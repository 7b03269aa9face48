#include "Platform/Commands.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Patience.h"
#include "Scripts.h"
#include "TemporaryDirectory.h"

namespace vessamire::platform {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace commandsTests {

using testing::awaitEnd;
using testing::isRunning;
using testing::leadingPID;
using testing::TemporaryDirectory;
using testing::writeScript;

std::string fileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

FinishedCommand finish(const CommandRequest& request) {
  auto finished = runCommand(request);
  EXPECT_TRUE(finished.hasValue()) << (finished ? "" : finished.error().call);
  return finished ? *finished : FinishedCommand{};
}

// The time-out of the tests that sit it out: a script sets itself up (a
// trap, a child) well within it even when every core is busy, and the
// assertions do not depend on when the signals came.
constexpr double setUpTime = 5;
// The time-out of scripts that end by themselves: only a broken run reaches it.
constexpr double finishTime = static_cast<double>(testing::patience.count());

TEST(Commands, SignalsTheWholeGroupAtTheTimeOut) {
  TemporaryDirectory directory;
  // Both the script and its child ignore SIGTERM, so only the SIGKILL that
  // follows ends them; the child must not survive the call.
  const auto script = writeScript(directory, "stubborn", "trap '' TERM\nsleep 30 &\necho $!\nwait\n");
  const auto finished = finish({.executable = script, .timeout = setUpTime, .timing = {.killGrace = 0.2}});
  EXPECT_EQ(finished.ending, FinishedCommand::Ending::signalled);
  EXPECT_EQ(finished.code, SIGKILL);
  EXPECT_TRUE(finished.timeoutExpired);
  const auto child = leadingPID(finished.standardOutput);
  ASSERT_TRUE(child);
  EXPECT_TRUE(awaitEnd(*child));
}

TEST(Commands, GrandchildHoldingOutputInTheGroupEndsAtTheTimeOut) {
  TemporaryDirectory directory;
  const auto script = writeScript(directory, "leaves-child", "sleep 30 &\necho $!\nexit 0\n");
  const auto finished = finish({.executable = script, .timeout = setUpTime});
  // The program itself ended well; what it left behind was stopped.
  EXPECT_EQ(finished.ending, FinishedCommand::Ending::exited);
  EXPECT_EQ(finished.code, 0);
  EXPECT_TRUE(finished.timeoutExpired);
  const auto child = leadingPID(finished.standardOutput);
  ASSERT_TRUE(child);
  EXPECT_TRUE(awaitEnd(*child));
}

TEST(Commands, ReadingStopsAtTheKillDeadlineWhenAnEscapedGrandchildHoldsTheOutput) {
  TemporaryDirectory directory;
  const auto pidFile = directory / "escaped.pid";
  const auto script = writeScript(directory, "escapes",
                                  "setsid sh -c 'echo $$ > \"$0\"; exec sleep 30' '" + pidFile +
                                      "' &\n"
                                      "while [ ! -s '" + pidFile + "' ]; do sleep 0.01; done\n"
                                      "echo ready\n");
  const auto finished = finish({.executable = script, .timeout = setUpTime, .timing = {.killGrace = 0.1}});
  const auto escaped = leadingPID(fileText(pidFile));
  ASSERT_TRUE(escaped);
  // Still running, and still holding the pipe: the call did not wait for it.
  EXPECT_TRUE(isRunning(*escaped));
  ::kill(*escaped, SIGKILL);
  EXPECT_EQ(finished.ending, FinishedCommand::Ending::exited);
  EXPECT_EQ(finished.code, 0);
  EXPECT_EQ(finished.standardOutput, "ready\n");
}

TEST(Commands, LeaderStaysUnreapedUntilTheGroupHasBeenSignalled) {
  TemporaryDirectory directory;
  const auto stateFile = directory / "state";
  // The child watches its parent, which exits at once: while the group may
  // still be signalled, the parent must remain an unreaped zombie, so its
  // pid (the group's id) cannot be handed to another process.
  const auto script = writeScript(
      directory, "watches-parent",
      "leader=$$\n"
      "(\n"
      "  while :; do\n"
      "    state=$(cut -d' ' -f3 /proc/$leader/stat 2>/dev/null) || state=gone\n"
      "    if [ \"$state\" = Z ] || [ \"$state\" = gone ]; then break; fi\n"
      "    sleep 0.01\n"
      "  done\n"
      "  echo $state > '" + stateFile + "'\n"
      "  exec sleep 30\n"
      ") &\n"
      "exit 0\n");
  const auto finished = finish({.executable = script, .timeout = setUpTime});
  EXPECT_EQ(finished.ending, FinishedCommand::Ending::exited);
  EXPECT_EQ(fileText(stateFile), "Z\n");
}

TEST(Commands, ChildInheritsOnlyTheStandardStreams) {
  TemporaryDirectory directory;
  // A descriptor without close-on-exec, as a careless library would leave.
  FILE* inherited = std::fopen("/dev/zero", "r");
  ASSERT_NE(inherited, nullptr);
  const auto script = writeScript(directory, "lists-descriptors", "exec ls -l /proc/self/fd\n");
  const auto finished = finish({.executable = script, .timeout = finishTime});
  std::fclose(inherited);
  std::istringstream lines(finished.standardOutput);
  std::vector<std::string> descriptors;
  for (std::string line; std::getline(lines, line);) {
    const size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    const size_t name = line.rfind(' ', arrow - 1) + 1;
    const std::string fd = line.substr(name, arrow - name);
    const std::string target = line.substr(arrow + 4);
    // ls's own handle on the directory it lists is the one allowed extra.
    if (target.find("/fd") != std::string::npos && target.rfind("/proc/", 0) == 0) continue;
    descriptors.push_back(fd + " " + (target.rfind("pipe:", 0) == 0 ? "pipe" : target));
  }
  EXPECT_EQ(descriptors, (std::vector<std::string>{"0 /dev/null", "1 pipe", "2 /dev/null"}));
}

TEST(Commands, ChildStartsWithDefaultSignalsAndAnEmptyMask) {
  TemporaryDirectory directory;
  const auto script = writeScript(directory, "signal-state", "exec grep -E '^Sig(Ign|Blk)' /proc/self/status\n");
  // A host that ignores SIGPIPE and blocks SIGTERM on its thread must not
  // hand either to the programs it runs.
  sigset_t term;
  sigset_t previousMask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, &previousMask);
  const auto previousHandler = ::signal(SIGPIPE, SIG_IGN);
  const auto finished = finish({.executable = script, .timeout = finishTime});
  ::signal(SIGPIPE, previousHandler);
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  // The C library keeps two real-time signals of its own ignored across the
  // spawn (32 and 33); the 31 standard signals must all be default.
  EXPECT_EQ(finished.standardOutput.substr(0, 8), "SigBlk:\t");
  ASSERT_EQ(finished.standardOutput.size(), 50u) << finished.standardOutput;
  const unsigned long long blocked = std::stoull(finished.standardOutput.substr(8, 16), nullptr, 16);
  const unsigned long long ignored = std::stoull(finished.standardOutput.substr(33, 16), nullptr, 16);
  EXPECT_EQ(blocked, 0u);
  EXPECT_EQ(ignored & 0x7fffffffULL, 0u) << std::hex << ignored;
}

TEST(Commands, WorkingDirectoryAndEnvironmentAreTheGivenOnes) {
  TemporaryDirectory directory;
  const auto script = writeScript(directory, "where", "pwd\necho \"$GREETING|$HOME\"\n");
  const auto finished = finish({.executable = script,
                                .workingDirectory = directory.path(),
                                .environment = std::map<std::string, std::string>{{"GREETING", "hello there"}},
                                .timeout = finishTime});
  EXPECT_EQ(finished.standardOutput, directory.path() + "\nhello there|\n");
}

TEST(Commands, RelativeProgramPathsStartFromTheCallersDirectory) {
  TemporaryDirectory directory;
  const auto script = writeScript(directory, "here", "pwd\n");
  const std::string relative = std::filesystem::relative(script).string();
  ASSERT_NE(relative.front(), '/');
  const auto finished = finish({.executable = relative, .workingDirectory = "/", .timeout = finishTime});
  EXPECT_EQ(finished.standardOutput, "/\n");
}

TEST(Commands, NulBytesAreRefusedBeforeAnythingRuns) {
  for (const CommandRequest& request :
       {CommandRequest{.executable = std::string("/bin/true\0x", 11)},
        CommandRequest{.executable = "/bin/echo", .arguments = {std::string("a\0b", 3)}},
        CommandRequest{.executable = "/bin/true", .environment = std::map<std::string, std::string>{{"A", std::string("\0", 1)}}}}) {
    const auto finished = runCommand(request);
    ASSERT_FALSE(finished.hasValue());
    EXPECT_EQ(finished.error(), (SystemFailure{"posix_spawn", EINVAL}));
  }
}

}  // namespace commandsTests
}  // namespace
}  // namespace vessamire::platform

namespace vessamire::platform {
namespace {
namespace commandsTests {

TEST(Commands, CollectsStandardErrorOnlyWhenAsked) {
  testing::TemporaryDirectory directory;
  // More than a pipe holds on each stream, so neither may be left unread.
  const auto script = testing::writeScript(
      directory, "both", "head -c 200000 /dev/zero | tr '\\0' o\nhead -c 200000 /dev/zero | tr '\\0' e >&2\necho end >&2\n");
  auto captured = runCommand({.executable = script, .capturesStandardError = true, .timeout = finishTime});
  ASSERT_TRUE(captured.hasValue());
  EXPECT_EQ(captured->standardOutput, std::string(200000, 'o'));
  EXPECT_EQ(captured->standardError, std::string(200000, 'e') + "end\n");
  auto discarded = runCommand({.executable = script, .timeout = finishTime});
  ASSERT_TRUE(discarded.hasValue());
  EXPECT_EQ(discarded->standardOutput, std::string(200000, 'o'));
  EXPECT_EQ(discarded->standardError, "");
}

}  // namespace commandsTests
}  // namespace
}  // namespace vessamire::platform
