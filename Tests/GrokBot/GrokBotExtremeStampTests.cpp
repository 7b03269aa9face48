// Persistence files whose modification time lies at the earliest second a
// file system can store: the 3-second trust rules must still decide (such a
// file is old) instead of overflowing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "FileSystemFixtures.h"
#include "MemoryDirectory.h"
#include "GrokBotFiles.h"
#include "Listeners/GrokBotListener.h"
#include "Listeners/GrokBotRosterReader.h"
#include "Platform/FileStatus.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace grokBotExtremeStampTests {

using namespace testing::grokbot;

using testing::MemoryDirectory;

constexpr std::int64_t earliest = std::numeric_limits<std::int64_t>::min();

bool stampEarliest(const std::string& path) {
  testing::setModificationTime(path, static_cast<double>(earliest));
  const auto status = FileStatus::of(path, false);
  return status && status->modified.seconds == earliest;
}

TEST(GrokBotExtremeStamps, AnAncientDirectoryAndBrokenReplicaAreTrusted) {
  MemoryDirectory directory;
  if (directory.path().empty()) GTEST_SKIP() << "no /dev/shm";
  constexpr std::int64_t lastActivityMs = 1'800'000'000'000;
  directory.write(rosterFileName("acct"), rosterJSON({{"agent1", "Agent", lastActivityMs}}));
  const std::string replica = directory.write(replicaFileName("acct", "agent1"), "{\"value\":");
  if (!stampEarliest(replica) || !stampEarliest(directory.path())) {
    GTEST_SKIP() << "the file system clamps modification times";
  }

  // The real clock: the listing is old, so it is trusted and not redone.
  GrokBotRosterReader reader(directory.path());
  EXPECT_TRUE(reader.poll().has_value());
  EXPECT_FALSE(reader.poll().has_value());
  EXPECT_EQ(reader.listCount(), 1);

  // The broken replica is old: read once, then not again until it changes.
  GrokBotListener listener(directory.path(), 21600, GrokBotListener::Timing::standard.settlePeriod);
  const Time now = TimeBase::fromUnixMilliseconds(static_cast<double>(lastActivityMs));
  const std::string session = "grok-bot:agent1";
  EXPECT_EQ(listener.poll(now), (std::vector<AgentActivity>{{session + ":start", session, now,
                                                             events::SessionStarted{AgentKind::grokBot, std::nullopt,
                                                                                    "Agent"}}}));
  EXPECT_TRUE(listener.poll(now).empty());
  EXPECT_EQ(listener.replicaReadCount(), 1);
}

}  // namespace grokBotExtremeStampTests
}  // namespace
}  // namespace vessamire
