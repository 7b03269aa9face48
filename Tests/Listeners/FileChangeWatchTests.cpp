#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "Listeners/FileChangeWatch.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {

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
  std::thread writer([&] {
    std::this_thread::sleep_for(50ms);
    dir.append("a.jsonl", "y\n");
  });
  const auto start = Clock::now();
  EXPECT_TRUE(watch.wait(30));
  EXPECT_LT(secondsSince(start), 10.0);  // woken by the write, not by the deadline
  writer.join();
}

TEST(FileChangeWatch, AChangeBetweenWaitsEndsTheNextWaitAtOnce) {
  TemporaryDirectory dir;
  const std::string path = dir.write("a.jsonl", "x\n");
  FileChangeWatch watch;
  watch.watch({path});
  dir.append("a.jsonl", "y\n");
  dir.append("a.jsonl", "z\n");
  std::this_thread::sleep_for(300ms);  // let the kernel events reach the watch
  const auto start = Clock::now();
  EXPECT_TRUE(watch.wait(30));
  EXPECT_GE(secondsSince(start), 0.04);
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
  std::this_thread::sleep_for(300ms);  // let the kernel event reach the watch
  EXPECT_TRUE(watch.wait(0));
}

TEST(FileChangeWatch, FollowsTheNewFileAfterAnAtomicSave) {
  TemporaryDirectory dir;
  const std::string path = dir.write("a.jsonl", "old\n");
  FileChangeWatch watch;
  watch.watch({path});
  const std::string replacement = dir.write("a.jsonl.tmp", "new\n");
  ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
  EXPECT_TRUE(watch.wait(30));
  EXPECT_TRUE(watch.watched().empty());  // the old file's watch is dropped

  watch.watch({path});
  EXPECT_EQ(watch.watched(), std::set<std::string>{path});
  EXPECT_FALSE(watch.wait(0));
  dir.append("a.jsonl", "more\n");
  EXPECT_TRUE(watch.wait(30));
}

TEST(FileChangeWatch, WakesWhenAWatchedFileIsDeleted) {
  TemporaryDirectory dir;
  const std::string path = dir.write("a.jsonl", "x\n");
  FileChangeWatch watch;
  watch.watch({path});
  std::filesystem::remove(path);
  EXPECT_TRUE(watch.wait(30));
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

}  // namespace
}  // namespace vessamire
