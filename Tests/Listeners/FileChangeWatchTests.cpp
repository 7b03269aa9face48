#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "Eventually.h"
#include "Listeners/FileChangeWatch.h"
#include "Patience.h"
#include "TemporaryDirectory.h"
#include "ThreadCalls.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace fileChangeWatchTests {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::TemporaryDirectory;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

size_t countEntries(const char* directory) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++count;
  return count;
}

// A deadline no wait in these tests reaches while it works: a wait that
// returns well before it was woken by a change.
const double farDeadline = 4 * static_cast<double>(testing::patience.count());

// Deletes `marker`, a watched file, and waits until the watch has dropped
// it. The kernel hands one watch's events over in the order they happened,
// so every change made before the deletion has reached the watch by then.
bool awaitEventsBefore(const FileChangeWatch& watch, const std::string& marker) {
  std::filesystem::remove(marker);
  return testing::eventually([&] { return !watch.watched().contains(marker); });
}

TEST(FileChangeWatch, TimesOutWithoutAChange) {
  TemporaryDirectory dir;
  FileChangeWatch watch;
  watch.watch({dir.write("a.jsonl", "x\n")});
  const auto start = Clock::now();
  EXPECT_FALSE(watch.wait(0.2));
  EXPECT_GE(secondsSince(start), 0.2);
}

TEST(FileChangeWatch, WakesSoonAfterAWriteDuringTheWait) {
  TemporaryDirectory dir;
  const std::string path = dir.write("a.jsonl", "x\n");
  FileChangeWatch watch;
  watch.watch({path});
  const pid_t waiter = testing::currentThreadID();
  std::thread writer([&] {
    // Once the wait below sleeps (on its condition variable's futex): the
    // write comes during the wait however late either thread runs.
    testing::awaitSystemCall(waiter, SYS_futex);
    dir.append("a.jsonl", "y\n");
  });
  const auto start = Clock::now();
  EXPECT_TRUE(watch.wait(farDeadline));
  // Woken by the write, not by the deadline.
  EXPECT_LT(secondsSince(start), static_cast<double>(testing::patience.count()));
  writer.join();
}

TEST(FileChangeWatch, AChangeBetweenWaitsEndsTheNextWaitAtOnce) {
  TemporaryDirectory dir;
  const std::string path = dir.write("a.jsonl", "x\n");
  const std::string marker = dir.write("marker", "");
  FileChangeWatch watch;
  watch.watch({path, marker});
  dir.append("a.jsonl", "y\n");
  dir.append("a.jsonl", "z\n");
  ASSERT_TRUE(awaitEventsBefore(watch, marker));
  const auto start = Clock::now();
  EXPECT_TRUE(watch.wait(farDeadline));
  EXPECT_GE(secondsSince(start), 0.04);
  EXPECT_LT(secondsSince(start), static_cast<double>(testing::patience.count()));
  // Several changes count as one.
  EXPECT_FALSE(watch.wait(0));
}

TEST(FileChangeWatch, AnEarlierWaitsDeadlineDoesNotEndTheNextWait) {
  TemporaryDirectory dir;
  FileChangeWatch watch;
  watch.watch({dir.write("a.jsonl", "x\n")});
  EXPECT_FALSE(watch.wait(0.05));
  const auto start = Clock::now();
  EXPECT_FALSE(watch.wait(0.25));
  EXPECT_GE(secondsSince(start), 0.25);
}

TEST(FileChangeWatch, ZeroDurationReturnsAtOnceUnlessAChangeIsPending) {
  TemporaryDirectory dir;
  FileChangeWatch watch;
  watch.watch({dir.write("a.jsonl", "x\n")});
  EXPECT_FALSE(watch.wait(0));
  EXPECT_FALSE(watch.wait(-1));
  dir.append("a.jsonl", "y\n");
  // Once the kernel's event has reached the watch.
  EXPECT_TRUE(testing::eventually([&] { return watch.wait(0); }));
}

TEST(FileChangeWatch, FollowsTheNewFileAfterAnAtomicSave) {
  TemporaryDirectory dir;
  const std::string path = dir.write("a.jsonl", "old\n");
  FileChangeWatch watch;
  watch.watch({path});
  const std::string replacement = dir.write("a.jsonl.tmp", "new\n");
  ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
  EXPECT_TRUE(watch.wait(farDeadline));
  EXPECT_TRUE(watch.watched().empty());  // the old file's watch is dropped

  watch.watch({path});
  EXPECT_EQ(watch.watched(), std::set<std::string>{path});
  EXPECT_FALSE(watch.wait(0));
  dir.append("a.jsonl", "more\n");
  EXPECT_TRUE(watch.wait(farDeadline));
}

TEST(FileChangeWatch, WakesWhenAWatchedFileIsDeleted) {
  TemporaryDirectory dir;
  const std::string path = dir.write("a.jsonl", "x\n");
  FileChangeWatch watch;
  watch.watch({path});
  std::filesystem::remove(path);
  EXPECT_TRUE(watch.wait(farDeadline));
  EXPECT_TRUE(watch.watched().empty());
}

TEST(FileChangeWatch, MissingFilesAreWatchedOnceTheyExist) {
  TemporaryDirectory dir;
  const std::string path = dir / "later.jsonl";
  FileChangeWatch watch;
  watch.watch({path});
  EXPECT_TRUE(watch.watched().empty());
  dir.write("later.jsonl", "x\n");
  watch.watch({path});
  EXPECT_EQ(watch.watched(), std::set<std::string>{path});
}

TEST(FileChangeWatch, ReplacingTheSetKeepsOnlyTheNamedFiles) {
  TemporaryDirectory dir;
  const std::string a = dir.write("a.jsonl", "x\n");
  const std::string b = dir.write("b.jsonl", "x\n");
  FileChangeWatch watch;
  watch.watch({a, b});
  EXPECT_EQ(watch.watched(), (std::set<std::string>{a, b}));
  watch.watch({b});
  EXPECT_EQ(watch.watched(), std::set<std::string>{b});
  dir.append("a.jsonl", "y\n");  // no longer watched
  EXPECT_FALSE(watch.wait(0.1));
  watch.watch({});
  EXPECT_TRUE(watch.watched().empty());
  dir.append("b.jsonl", "y\n");
  EXPECT_FALSE(watch.wait(0.1));
}

TEST(FileChangeWatch, LeavesNoDescriptorOrThreadBehind) {
  TemporaryDirectory dir;
  const std::string path = dir.write("a.jsonl", "x\n");
  const size_t descriptors = countEntries("/proc/self/fd");
  const size_t threads = countEntries("/proc/self/task");
  {
    FileChangeWatch watch;
    watch.watch({path, dir.write("b.jsonl", "x\n")});
    EXPECT_GT(countEntries("/proc/self/task"), threads);
  }
  EXPECT_EQ(countEntries("/proc/self/fd"), descriptors);
  EXPECT_EQ(countEntries("/proc/self/task"), threads);
}

}  // namespace fileChangeWatchTests
}  // namespace
}  // namespace vessamire
