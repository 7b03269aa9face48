#include "Platform/FileEvents.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <vector>

#include "Patience.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace fileEventsTests {

using platform::FileEvents;
using testing::TemporaryDirectory;

// Collects the handler's calls; while `held`, the first call blocks the
// reader thread so the kernel's queue fills up behind it.
struct Recorder {
  std::mutex lock;
  std::condition_variable changed;
  bool held = false;
  std::vector<std::pair<int, FileEvents::Kind>> calls;

  void record(int watch, FileEvents::Kind kind) {
    std::unique_lock guard(lock);
    calls.emplace_back(watch, kind);
    changed.notify_all();
    changed.wait(guard, [&] { return !held; });
  }
  bool waitFor(const std::function<bool()>& condition) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, testing::patience, condition);
  }
};

size_t queueLimit() {
  size_t limit = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  return limit;
}

TEST(FileEvents, ReportsAChangedFileUnderItsWatch) {
  TemporaryDirectory dir;
  const std::string path = dir.write("a.jsonl", "x\n");
  Recorder recorder;
  FileEvents events([&](int watch, FileEvents::Kind kind) { recorder.record(watch, kind); });
  const auto watch = events.add(path);
  ASSERT_TRUE(watch);
  EXPECT_EQ(events.add(path), watch);  // one file, one watch
  EXPECT_FALSE(events.add(dir / "missing.jsonl"));
  dir.append("a.jsonl", "y\n");
  EXPECT_TRUE(recorder.waitFor([&] { return !recorder.calls.empty(); }));
  std::lock_guard guard(recorder.lock);
  EXPECT_EQ(recorder.calls.front(), std::make_pair(*watch, FileEvents::Kind::changed));
}

// Events the kernel had to drop may have been a watched file's: the
// handler hears that the queue overflowed.
TEST(FileEvents, ReportsAnOverflowedQueue) {
  TemporaryDirectory dir;
  const std::string path = dir.write("a.jsonl", "x\n");
  Recorder recorder;
  recorder.held = true;
  FileEvents events([&](int watch, FileEvents::Kind kind) { recorder.record(watch, kind); });
  ASSERT_TRUE(events.add(path));
  dir.append("a.jsonl", "y\n");
  ASSERT_TRUE(recorder.waitFor([&] { return !recorder.calls.empty(); }));  // the reader is held now
  // Each append is a write and a close: two events that do not merge.
  for (size_t count = 0; count < queueLimit() / 2 + 16; ++count) dir.append("a.jsonl", "z\n");
  {
    std::lock_guard guard(recorder.lock);
    recorder.held = false;
  }
  recorder.changed.notify_all();
  EXPECT_TRUE(recorder.waitFor([&] {
    return !recorder.calls.empty() && recorder.calls.back() == std::make_pair(-1, FileEvents::Kind::overflowed);
  }));
}

}  // namespace fileEventsTests
}  // namespace
}  // namespace vessamire
