/*
 * Checks a move that does not replace: it takes a free name, and otherwise fails with the errno of
 * the cause.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "Platform/FileMoving.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace fileMovingTests {

using testing::TemporaryDirectory;

TEST(FileMoving, MovesToAFreeName) {
  TemporaryDirectory directory;
  const std::string from = directory.write("a", "bytes");
  ASSERT_TRUE(platform::moveWithoutReplacing(from, directory / "b"));
  // Both ends are checked, since a copy that left the source behind would also put the bytes at b.
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(platform::readFile(directory / "b"), "bytes");
}

TEST(FileMoving, RefusesAnExistingNameAndLeavesBothFiles) {
  TemporaryDirectory directory;
  const std::string from = directory.write("a", "mine");
  const std::string to = directory.write("b", "theirs");
  // A plain rename would silently overwrite b here. Both contents are read back to show that the
  // refusal touched neither file.
  const auto moved = platform::moveWithoutReplacing(from, to);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().code, EEXIST);
  EXPECT_EQ(platform::readFile(from), "mine");
  EXPECT_EQ(platform::readFile(to), "theirs");
}

TEST(FileMoving, MissingSourceFails) {
  TemporaryDirectory directory;
  const auto moved = platform::moveWithoutReplacing(directory / "none", directory / "b");
  ASSERT_FALSE(moved);
  // The destination's directory exists, so ENOENT can only stem from the source.
  EXPECT_EQ(moved.error().code, ENOENT);
}

}  // namespace fileMovingTests
}  // namespace
}  // namespace vessamire
