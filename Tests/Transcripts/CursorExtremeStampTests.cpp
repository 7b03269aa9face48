// A projects folder stamped at the earliest second a file system can store:
// the settle rule must still decide (such a listing is old) instead of
// overflowing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>

#include "FileSystemFixtures.h"
#include "Listeners/CursorTranscriptListener.h"
#include "MemoryDirectory.h"
#include "Platform/Clock.h"
#include "Platform/FileStatus.h"
#include "Sessions/ToolCatalog.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace cursorExtremeStampTests {

TEST(CursorExtremeStamps, AnAncientProjectsFolderIsListedWithoutOverflow) {
  testing::MemoryDirectory directory;
  if (directory.path().empty()) GTEST_SKIP() << "no /dev/shm";
  const std::string root = directory.path() + "/projects";
  std::filesystem::create_directories(root + "/home-me-app");
  constexpr std::int64_t earliest = std::numeric_limits<std::int64_t>::min();
  testing::setModificationTime(root, static_cast<double>(earliest));
  const auto status = FileStatus::of(root, false);
  if (!status || status->modified.seconds != earliest) GTEST_SKIP() << "the file system clamps modification times";

  CursorTranscriptListener listener(root, 21600, ToolCatalog::standard(), directory.path(), directory.path());
  EXPECT_TRUE(listener.poll(platform::wallClockNow()).empty());
  EXPECT_EQ(listener.projects(), std::vector<std::string>{"home-me-app"});
  EXPECT_TRUE(listener.poll(platform::wallClockNow()).empty());
}

}  // namespace cursorExtremeStampTests
}  // namespace
}  // namespace vessamire
