#include <gtest/gtest.h>

#include <cstdlib>

#include "Awareness/DataDirectory.h"
#include "Lifecycle/LifecycleProcessContext.h"
#include "Lifecycle/LifecycleReportFile.h"
#include "Platform/Home.h"
#include "Platform/Processes.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace hookEndToEndTests {

using testing::SpawnedProcess;
using testing::TemporaryDirectory;

// Not a test of its own: the body of the hook process that the end-to-end
// test below starts under an agent-named parent. It does what lumbra-hook
// does for "--report claude".
TEST(HookProcess, DISABLED_StoresAReportLikeTheHookCommand) {
  const Environment environment = platform::processEnvironment();
  const auto input = nonEmptyValue(environment, "HOOK_INPUT");
  ASSERT_TRUE(input.has_value());
  const auto report = LifecycleReport::normalize(*input, AgentKind::claudeCode, environment,
                                                 LifecycleProcessContext::ancestry(), 42.0);
  ASSERT_TRUE(report.has_value());
  const auto written =
      LifecycleReportFile::write(*report, RoomSnapshotFile::directory(environment, platform::homeDirectory()));
  ASSERT_TRUE(written.hasValue());
}

TEST(HookEndToEnd, FindsTheAgentProcessAboveTheHookAndStoresItsReport) {
  TemporaryDirectory directory;
  const std::string claude = directory / "bin/claude";
  testing::copyExecutable("/bin/sh", claude);
  const std::string script =
      "\"$HELPER\" --gtest_also_run_disabled_tests --gtest_filter=HookProcess.DISABLED_StoresAReportLikeTheHookCommand "
      ">/dev/null 2>&1; echo $?; read _";

  SpawnedProcess::Options options;
  options.environment = platform::processEnvironment();
  auto& environment = *options.environment;
  environment["HELPER"] = testing::currentExecutable();
  environment["HOOK_INPUT"] = R"({"session_id":"e2e","cwd":"/project","hook_event_name":"Stop"})";
  environment["VESSAMIRE_DATA_DIR"] = directory / "data";
  environment["KITTY_WINDOW_ID"] = "12";
  environment.erase("TTY");
  environment.erase("KITTY_LISTEN_ON");
  environment.erase("WARP_FOCUS_URL");
  environment.erase("HERDR_SOCKET_PATH");
  // The helper runs its one test whichever shard of the tests this is.
  environment.erase("GTEST_TOTAL_SHARDS");
  environment.erase("GTEST_SHARD_INDEX");
  SpawnedProcess agent(claude, {"claude", "-c", script}, options);
  ASSERT_TRUE(agent.started());
  ASSERT_EQ(agent.readLine(), "0");

  const auto reports = LifecycleReportFile::read(directory / "data");
  ASSERT_EQ(reports.size(), 1u);
  const LifecycleReport& report = reports[0];
  EXPECT_EQ(report.sessionID(), "claude-code:e2e");
  EXPECT_EQ(report.workingDirectory, "/project");
  EXPECT_EQ(report.event, LifecycleEvent::stop);
  EXPECT_EQ(report.observedAt, 42.0);
  ASSERT_TRUE(report.process.has_value());
  EXPECT_EQ(report.process->pid, agent.pid());
  const auto started = platform::processStartTime(agent.pid());
  ASSERT_TRUE(started && report.process->startedAt);
  EXPECT_LT(std::abs(*report.process->startedAt - *started), 0.01);
  ASSERT_TRUE(report.terminal.has_value());
  EXPECT_EQ(report.terminal->kittyWindowID, "12");
  EXPECT_EQ(report.terminal->tty, platform::processRecord(agent.pid())->terminal);
  agent.closeInput();
  agent.wait();
}

}  // namespace hookEndToEndTests
}  // namespace
}  // namespace vessamire
