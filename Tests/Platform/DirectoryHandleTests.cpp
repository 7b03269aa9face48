/*
 * Checks that a handle opened on a directory reaches nodes below it by relative path, both for
 * status lookups and for reading, and that opening one accepts a directory or a link to one and
 * nothing else. The tests build a temporary tree of their own, so they share no state. Results are
 * asserted to be present before they are dereferenced.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <variant>

#include "Platform/DirectoryHandle.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace directoryHandleTests {

using platform::DirectoryHandle;
using testing::TemporaryDirectory;

TEST(DirectoryHandle, LooksAtNodesBelowItByRelativePaths) {
  TemporaryDirectory dir;
  dir.write("project/a.jsonl", "line\n");
  // The relative target is resolved from the link's own directory, so it names the file in this
  // tree whatever the working directory is.
  ASSERT_EQ(::symlink("project/a.jsonl", (dir / "link").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const auto root = DirectoryHandle::open(dir.path());
  ASSERT_TRUE(root);

  const auto file = root->status("project/a.jsonl", false);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, FileStatus::Kind::file);
  EXPECT_EQ(file->size, 5u);
  // The lookup through the handle and the one by full path must give equal statuses, so a caller
  // can compare one with the other.
  EXPECT_EQ(*file, *FileStatus::of(dir / "project/a.jsonl", false));
  EXPECT_EQ(root->status("project", false)->kind, FileStatus::Kind::directory);
  // A link is looked at itself unless it is to be followed, as with lstat and stat.
  EXPECT_EQ(root->status("link", false)->kind, FileStatus::Kind::other);
  EXPECT_EQ(root->status("link", true)->kind, FileStatus::Kind::file);
  EXPECT_FALSE(root->status("missing", false));

  auto reader = root->openFile("project/a.jsonl");
  ASSERT_TRUE(std::holds_alternative<platform::FileReader>(reader));
  char bytes[8] = {};
  // Eight bytes are asked for but the file holds five: the count comes back as 5 and not as a
  // failure, and the string below is cut to that count.
  const auto got = std::get<platform::FileReader>(reader).readAt(0, bytes, sizeof bytes);
  ASSERT_TRUE(std::holds_alternative<std::size_t>(got));
  EXPECT_EQ(std::string(bytes, std::get<std::size_t>(got)), "line\n");

  // Opening never blocks and takes regular files only.
  EXPECT_EQ(std::get<platform::RangeFailure>(root->openFile("pipe")),
            (platform::RangeFailure{platform::RangeFailure::Step::open, EINVAL}));
  EXPECT_EQ(std::get<platform::RangeFailure>(root->openFile("project")).step, platform::RangeFailure::Step::open);
  EXPECT_EQ(std::get<platform::RangeFailure>(root->openFile("missing")),
            (platform::RangeFailure{platform::RangeFailure::Step::open, ENOENT}));
}

TEST(DirectoryHandle, OpensOnlyDirectoriesFollowingALinkToOne) {
  TemporaryDirectory dir;
  dir.write("file", "x");
  dir.write("real/inside", "y");
  ASSERT_EQ(::symlink("real", (dir / "linked").c_str()), 0);
  EXPECT_FALSE(DirectoryHandle::open(dir / "file"));
  EXPECT_FALSE(DirectoryHandle::open(dir / "missing"));
  const auto linked = DirectoryHandle::open(dir / "linked");
  ASSERT_TRUE(linked);
  // The one byte of real/inside shows that the handle stands on the link's target.
  EXPECT_EQ(linked->status("inside", false)->size, 1u);
}

}  // namespace directoryHandleTests
}  // namespace
}  // namespace vessamire
