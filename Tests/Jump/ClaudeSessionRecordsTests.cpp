// The sessions Claude Code's records on disk name for the Claude Code
// agents of a process table: the pairs placement takes as known.
#include <gtest/gtest.h>

#include "Jump/ClaudeSessionRecord.h"
#include "Jump/ClaudeSessionRecords.h"
#include "Platform/FileStatus.h"
#include "ProcessTables.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace claudeSessionRecordsTests {

using testing::runningProcess;

constexpr const char* first = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* second = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";

std::string record(int32_t pid, std::string_view sessionID) {
  return R"({"pid":)" + std::to_string(pid) + R"(,"sessionId":")" + std::string(sessionID) +
         R"(","cwd":"/w","startedAt":1700000000000})";
}

TEST(ClaudeSessionRecordsTest, ReadsTheRecordOfEveryClaudeCodeAgentOfTheTable) {
  const testing::TemporaryDirectory config;
  const auto directory = ClaudeSessionRecord::directory({{"CLAUDE_CONFIG_DIR", config.path()}}, "/nonexistent");
  const auto written = config.write("sessions/200.json", record(200, first));
  config.write("sessions/201.json", record(201, second));
  config.write("sessions/202.json", record(202, first));
  config.write("sessions/204.json", record(204, second));
  config.write("sessions/205.json", record(999, second));
  config.write("sessions/206.json", record(206, first) + std::string(ClaudeSessionRecord::maximumSize, ' '));
  config.write("sessions/207.json/inside", "");
  const auto status = FileStatus::of(written, true);
  ASSERT_TRUE(status);
  const Time modified = TimeBase::fromUnixSeconds(status->modified.unixSeconds());

  const ProcessTable table{.processes = {
                               runningProcess(200, 1, "claude", {"claude"}, "/w", 5),
                               // Claude Code under node, titled "claude"; start unknown.
                               runningProcess(201, 1, "node", {"claude"}, "/w", std::nullopt),
                               // Started after its record was written: an earlier process's.
                               runningProcess(202, 1, "claude", {"claude"}, "/w", modified + 1),
                               runningProcess(203, 1, "claude", {"claude"}, "/w", 5),  // no record
                               runningProcess(204, 1, "codex", {"codex"}, "/w", 5),    // not Claude Code
                               runningProcess(205, 1, "claude", {"claude"}, "/w", 5),  // names pid 999
                               runningProcess(206, 1, "claude", {"claude"}, "/w", 5),  // too large
                               runningProcess(207, 1, "claude", {"claude"}, "/w", 5),  // a folder
                           }};
  EXPECT_EQ(ClaudeSessionRecords::sessionOfAgent(table, directory),
            (JumpResolver::SessionOfAgent{{200, first}, {201, second}}));
  EXPECT_TRUE(ClaudeSessionRecords::sessionOfAgent(table, config / "elsewhere").empty());
  EXPECT_TRUE(ClaudeSessionRecords::sessionOfAgent({}, directory).empty());
}

}  // namespace claudeSessionRecordsTests
}  // namespace
}  // namespace vessamire
