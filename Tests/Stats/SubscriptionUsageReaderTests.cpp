/*
 * Exercises the usage reader against files in a temporary directory: which rollouts it lists,
 * which it opens on a poll, and which reading it keeps. The helpers write one-event rollouts and
 * set modification times by hand, because the reader weighs a file's time against the time of the
 * reading it already holds. One reader carries its Codex reading and its read counter from poll to
 * poll, so the writes, touches and polls within a test depend on their order.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Stats/SubscriptionUsageReader.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace subscriptionUsageReaderTests {

using testing::TemporaryDirectory;

// Sets a file's modification time to whole Unix seconds.
void touch(const std::string& path, long long unixSeconds) {
  const timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
  // A failed assertion here returns from this helper only; the calling test is marked failed but
  // keeps running. The first timespec is the access time, the second the modification time.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A token_count line observed at `unixSeconds` with one five-hour window.
std::string event(long long unixSeconds, double used) {
  // The stamp takes 20 characters and a terminator: 1740000000 becomes 2025-02-19T21:20:00Z.
  char stamp[32];
  const time_t seconds = unixSeconds;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // The closing line feed lets a test append another event to the same file as a line of its own.
  return std::string(R"({"timestamp":")") + stamp +
         R"(","type":"event_msg","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":)" +
         std::to_string(used) + R"(,"window_minutes":300,"resets_at":1900000000}}}})" + "\n";
}

// Gives -1 when there is no Codex reading, a value no usable window can hold since negative
// percentages are refused.
double codexPercent(const SubscriptionUsageReader::Snapshot& snapshot) {
  return snapshot.codex ? snapshot.codex->windows.at(0).usedPercent : -1;
}

// The files are all empty, so only names and places decide. A matching name is still passed over
// when it, or a directory on its way, starts with a dot.
TEST(SubscriptionUsageReader, FindsRolloutsRecursivelyAndSkipsHiddenAndOtherNames) {
  TemporaryDirectory dir;
  dir.write("sessions/2025/03/01/rollout-b.jsonl", "");
  dir.write("sessions/2025/03/01/rollout-a.jsonl", "");
  dir.write("sessions/2025/03/01/rollout-c.json", "");
  dir.write("sessions/2025/03/01/session-a.jsonl", "");
  dir.write("sessions/2025/03/01/.rollout-hidden.jsonl", "");
  dir.write("sessions/.cache/rollout-x.jsonl", "");
  dir.write("sessions/rollout-top.jsonl", "");
  std::vector<std::string> paths;
  for (const auto& rollout : SubscriptionUsageReader::rollouts(dir / "sessions")) paths.push_back(rollout.path);
  // Sorted by path: rollout-a was written after rollout-b but comes first.
  EXPECT_EQ(paths, (std::vector<std::string>{dir / "sessions/2025/03/01/rollout-a.jsonl",
                                             dir / "sessions/2025/03/01/rollout-b.jsonl",
                                             dir / "sessions/rollout-top.jsonl"}));
  EXPECT_TRUE(SubscriptionUsageReader::rollouts(dir / "missing").empty());
}

TEST(SubscriptionUsageReader, KeepsTheNewestCodexReadingAndRereadsOnlyChangedFiles) {
  TemporaryDirectory dir;
  const std::string first = dir.write("codex/a/rollout-1.jsonl", event(1740000000, 10));
  const std::string second = dir.write("codex/b/rollout-2.jsonl", event(1740000100, 20));
  // The first file's time, 1740000050, lies before the second file's event at 1740000100, so it
  // cannot hold a newer reading.
  touch(first, 1740000050);
  touch(second, 1740000150);
  SubscriptionUsageReader reader(dir / "codex", dir / "claude-rate-limits.json");

  auto snapshot = reader.poll();
  EXPECT_EQ(codexPercent(snapshot), 20);
  EXPECT_EQ(snapshot.codex->observedAt, TimeBase::fromUnixSeconds(1740000100));
  // The older file was modified before the reading was observed: not read.
  EXPECT_EQ(reader.filesRead(), 1u);

  // The counter is cumulative; staying at 1 shows that a poll without changes opens nothing.
  EXPECT_EQ(reader.poll(), snapshot);
  EXPECT_EQ(reader.filesRead(), 1u);

  // A file touched later whose last event is older does not replace the reading.
  dir.append("codex/a/rollout-1.jsonl", event(1740000090, 30));
  // Appending sets the current time as modification time, so the touch has to come after it.
  touch(first, 1740000200);
  EXPECT_EQ(codexPercent(reader.poll()), 20);
  EXPECT_EQ(reader.filesRead(), 2u);

  // An event observed at the same moment does.
  dir.append("codex/a/rollout-1.jsonl", event(1740000100, 40));
  touch(first, 1740000300);
  EXPECT_EQ(codexPercent(reader.poll()), 40);

  // A newer one too, and it stays even when its file disappears.
  const std::string third = dir.write("codex/rollout-3.jsonl", event(1740000400, 50));
  touch(third, 1740000400);
  EXPECT_EQ(codexPercent(reader.poll()), 50);
  // The reading lives in the reader, not in the file, so removing the file does not bring back the
  // 40 percent one.
  ASSERT_EQ(::unlink(third.c_str()), 0);
  EXPECT_EQ(codexPercent(reader.poll()), 50);
}

TEST(SubscriptionUsageReader, ReadsClaudeAfreshAtItsModificationDate) {
  TemporaryDirectory dir;
  SubscriptionUsageReader reader(dir / "codex", dir / "claude-rate-limits.json");
  EXPECT_EQ(reader.poll(), SubscriptionUsageReader::Snapshot{});

  const std::string file =
      dir.write("claude-rate-limits.json", R"({"five_hour":{"used_percentage":42,"resets_at":1900000000}})");
  touch(file, 1740000000);
  auto snapshot = reader.poll();
  ASSERT_TRUE(snapshot.claude);
  // The Claude JSON carries no time of its own, so the file's modification time stands as the
  // observation time.
  EXPECT_EQ(snapshot.claude->observedAt, TimeBase::fromUnixSeconds(1740000000));
  EXPECT_EQ(snapshot.claude->windows.at(0).usedPercent, 42);

  // Unlike Codex, an earlier Claude reading is not carried over: once the file has no usable
  // window, the reading is gone.
  dir.write("claude-rate-limits.json", "{}");
  EXPECT_FALSE(reader.poll().claude);
}

TEST(SubscriptionUsageReader, SnapshotGivesOnlyClaudeCodeAndCodex) {
  SubscriptionUsageReader::Snapshot snapshot;
  snapshot.claude = SubscriptionUsage{{{300, 1, 2}}, std::nullopt, 3};
  snapshot.codex = SubscriptionUsage{{{300, 4, 5}}, "plus", 6};
  // Compares addresses: the lookup points into the snapshot itself, so the pointer is good only
  // while the snapshot lives and its reading stays in place.
  EXPECT_EQ(snapshot[AgentKind::claudeCode], &*snapshot.claude);
  EXPECT_EQ(snapshot[AgentKind::codex], &*snapshot.codex);
  for (const AgentKind kind : {AgentKind::openCode, AgentKind::cursor, AgentKind::grokBot, AgentKind::warp, AgentKind::pi}) {
    EXPECT_EQ(snapshot[kind], nullptr);
  }
}

}  // namespace subscriptionUsageReaderTests
}  // namespace
}  // namespace vessamire
