// Database paths that name something other than an ordinary recent file:
// a named pipe, which SQLite would wait on forever, and files whose
// modification time lies at the very ends of what a file system can store.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>

#include "FileSystemFixtures.h"
#include "MemoryDirectory.h"
#include "Listeners/OpenCodeListener.h"
#include "Listeners/ReadOnlySQLite.h"
#include "Listeners/WarpAgentListener.h"
#include "Platform/FileStatus.h"
#include "TemporaryDirectory.h"
#include "WritableDatabase.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace unusualDatabaseFilesTests {

using testing::JournalMode;
using testing::TemporaryDirectory;
using testing::WritableDatabase;

// A named pipe made by the system's own mkfifo program.
bool makePipe(const std::string& path) {
  const std::string command = "mkfifo '" + path + "'";
  return std::system(command.c_str()) == 0;
}

using testing::MemoryDirectory;

constexpr std::int64_t earliest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t latest = std::int64_t{1} << 62;  // far in the future, and exact as a double

// Gives `path` the modification second `seconds`; false when the file
// system cannot hold it exactly.
bool stampExactly(const std::string& path, std::int64_t seconds) {
  testing::setModificationTime(path, static_cast<double>(seconds));
  const auto status = FileStatus::of(path, false);
  return status && status->modified.seconds == seconds;
}

TEST(UnusualDatabaseFiles, NamedPipeIsRefusedWithoutWaitingForAWriter) {
  TemporaryDirectory directory;
  const std::string path = directory / "opencode.db";
  ASSERT_TRUE(makePipe(path));

  const auto opened = ReadOnlySQLite::open(path, 100);
  ASSERT_FALSE(opened.hasValue());
  EXPECT_EQ(opened.error(), ReadOnlySQLite::Failure{14});

  OpenCodeListener openCode(path, 3600, ToolCatalog::standard());
  EXPECT_TRUE(openCode.poll(TimeBase::fromUnixSeconds(1736935200)).empty());
  EXPECT_FALSE(openCode.progress().hasAttached);
  WarpAgentListener warp(path, 3600);
  EXPECT_TRUE(warp.poll(TimeBase::fromUnixSeconds(1736935200)).empty());
  EXPECT_FALSE(warp.progress().hasAttached);
}

struct ExtremeStamp {
  std::int64_t seconds;
  bool trusted;  // old enough that an unchanged status is not read again
};

class ExtremeModificationTimes : public ::testing::TestWithParam<ExtremeStamp> {};

TEST_P(ExtremeModificationTimes, DecideWhetherToReadAgainWithoutOverflow) {
  MemoryDirectory directory;
  if (directory.path().empty()) GTEST_SKIP() << "no /dev/shm";
  const std::string openCodePath = directory.path() + "/opencode.db";
  const std::string warpPath = directory.path() + "/warp.sqlite";
  {
    WritableDatabase openCode(openCodePath, JournalMode::rollback);
    openCode.exec(
        "CREATE TABLE session (id TEXT PRIMARY KEY, parent_id TEXT, directory TEXT, title TEXT,"
        " time_created INTEGER, time_updated INTEGER);"
        "CREATE TABLE message (id TEXT PRIMARY KEY, session_id TEXT, time_updated INTEGER, data TEXT);"
        "CREATE TABLE part (id TEXT PRIMARY KEY, message_id TEXT, session_id TEXT, time_created INTEGER, data TEXT)");
    WritableDatabase warp(warpPath, JournalMode::rollback);
    warp.exec(
        "CREATE TABLE agent_conversations (conversation_id TEXT, conversation_data TEXT, last_modified_at TEXT,"
        " summary TEXT);"
        "CREATE TABLE ai_queries (id INTEGER PRIMARY KEY, exchange_id TEXT, conversation_id TEXT, start_ts TEXT,"
        " input TEXT, working_directory TEXT, output_status TEXT)");
  }
  const auto stamp = GetParam();
  if (!stampExactly(openCodePath, stamp.seconds) || !stampExactly(warpPath, stamp.seconds)) {
    GTEST_SKIP() << "the file system clamps modification times";
  }
  const Time now = TimeBase::fromUnixSeconds(1736935200);

  OpenCodeListener openCode(openCodePath, 3600, ToolCatalog::standard());
  EXPECT_TRUE(openCode.poll(now).empty());
  EXPECT_TRUE(openCode.progress().hasAttached);
  EXPECT_EQ(openCode.lastRead().has_value(), stamp.trusted);

  WarpAgentListener warp(warpPath, 3600);
  EXPECT_TRUE(warp.poll(now).empty());
  EXPECT_TRUE(warp.progress().hasAttached);
  EXPECT_EQ(warp.lastRead().has_value(), stamp.trusted);
}

INSTANTIATE_TEST_SUITE_P(Ends, ExtremeModificationTimes,
                         ::testing::ValuesIn(std::vector<ExtremeStamp>{ExtremeStamp{earliest, true},
                                                                       ExtremeStamp{latest, false}}),
                         [](const auto& info) { return info.param.trusted ? "earliest" : "latest"; });

}  // namespace unusualDatabaseFilesTests
}  // namespace
}  // namespace vessamire
