#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "FileSystemFixtures.h"
#include "Platform/FileLock.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace fileLockTests {

using testing::TemporaryDirectory;

constexpr platform::FileLock::Timing noWait{0, 0.005};

// A holder's record replaces whatever the lock file held, longer or not,
// while the lock stays taken; an empty record empties the file.
TEST(FileLock, ReplacesItsRecordInPlaceWhileHeld) {
  TemporaryDirectory dir;
  const std::string path = dir.write("holder.lock", "1234567\n");
  auto lock = platform::FileLock::acquire(path, noWait);
  ASSERT_TRUE(lock);
  for (const std::string record : {"42\n", "98765432\n", ""}) {
    SCOPED_TRACE(record);
    ASSERT_TRUE(lock.value().replaceRecord(record));
    EXPECT_EQ(testing::contents(path), record);
    const auto other = platform::FileLock::acquire(path, noWait);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(), (platform::FileLockFailure{platform::FileLockFailure::Step::lock, EWOULDBLOCK}));
  }
}

// A directory's lock is open for reading only: it takes no record and the
// directory is unchanged.
TEST(FileLock, ADirectorysLockTakesNoRecord) {
  TemporaryDirectory dir;
  auto lock = platform::FileLock::acquireDirectory(dir.path(), noWait);
  ASSERT_TRUE(lock);
  EXPECT_FALSE(lock.value().replaceRecord("42\n"));
}

}  // namespace fileLockTests
}  // namespace
}  // namespace vessamire
