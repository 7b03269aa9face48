#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "Foundation/JsonCoding.h"
#include "Lifecycle/LifecycleReportFile.h"
#include "Platform/Files.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace concurrentWriterTests {

using testing::TemporaryDirectory;

// Many hook processes report one session at once, each with its own
// observation times in random order; the newest observation must survive,
// no temporary file may remain, and a reader looking meanwhile must only
// ever see complete reports.
TEST(ConcurrentWriters, KeepTheNewestReportAndLeaveNoTemporaryFile) {
  constexpr int writers = 12;
  constexpr int reportsEach = 15;
  TemporaryDirectory data;

  std::vector<Time> times;
  for (int i = 0; i < writers * reportsEach; ++i) times.push_back(1000.0 + i * 0.001);
  std::mt19937 generator(20261212);
  std::shuffle(times.begin(), times.end(), generator);
  const Time newest = *std::max_element(times.begin(), times.end());

  // On a loaded machine a writer may wait its turn longer than the usual
  // second; this test is about who wins, not about giving up.
  const LifecycleReportFile::Limits patient{.maximumFileBytes = 32'768, .lockTiming = {.wait = 120, .retryEvery = 0.005}};
  std::vector<int> children;
  for (int w = 0; w < writers; ++w) {
    const std::vector<Time> mine(times.begin() + w * reportsEach, times.begin() + (w + 1) * reportsEach);
    children.push_back(testing::forkRunning([&data, &patient, mine, w] {
      for (const Time at : mine) {
        LifecycleReport report;
        report.id = UUID::random();
        report.agent = AgentKind::codex;
        report.nativeSessionID = "shared";
        report.workingDirectory = "/writer/" + std::to_string(w) + "/" + std::string(200, 'x');
        report.event = LifecycleEvent::postToolUse;
        report.observedAt = at;
        if (!LifecycleReportFile::write(report, data.path(), patient)) return 1;
      }
      return 0;
    }));
  }

  const std::string file = LifecycleReportFile::directory(data.path()) + "/" +
                           LifecycleReportFile::fileName(AgentKind::codex, "shared");
  int completeReads = 0;
  int running = writers;
  std::vector<bool> done(writers, false);
  while (running > 0) {
    if (const auto bytes = platform::readFile(file)) {
      const auto parsed = json::parse(*bytes);
      ASSERT_TRUE(parsed.has_value()) << "partial file: " << *bytes;
      ASSERT_TRUE(json::decode<LifecycleReport>(*parsed).hasValue()) << *bytes;
      ++completeReads;
    }
    EXPECT_LE(LifecycleReportFile::read(data.path()).size(), 1u);
    for (int w = 0; w < writers; ++w) {
      if (done[w]) continue;
      if (const auto status = testing::reapIfExited(children[w])) {
        EXPECT_EQ(*status, 0) << "writer " << w;
        done[w] = true;
        --running;
      }
    }
  }

  const auto reports = LifecycleReportFile::read(data.path());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].observedAt, newest);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(LifecycleReportFile::directory(data.path()))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"codex-c2hhcmVk.json", "codex-c2hhcmVk.json.lock"}));
  RecordProperty("completeReads", completeReads);
}

}  // namespace concurrentWriterTests
}  // namespace
}  // namespace vessamire
