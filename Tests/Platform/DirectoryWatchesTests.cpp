/*
 * Alters real directories and checks what a subscription hears of it. A test subscribes, adds
 * watches, changes the tree and then drains the notices gathered since the last drain. Most
 * expectations compare the text that render makes of a drained batch, so the order of notices
 * counts. Where a prefix alone is compared, whatever follows in the same batch is left open.
 */
#include "Platform/DirectoryWatches.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TemporaryDirectory.h"

namespace vessamire::platform {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace directoryWatchesTests {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using Kind = DirectoryWatches::Notice::Kind;

// Joins the notices with spaces, as kind and then ":name" when there is a name; an overflow comes
// first. Renaming b.jsonl to c.jsonl gives "names:b.jsonl names:c.jsonl", and an empty batch gives
// "".
std::string render(const DirectoryWatches::Drained& drained) {
  std::string out = drained.overflowed ? "overflowed" : "";
  for (const auto& notice : drained.notices) {
    if (!out.empty()) out += " ";
    out += notice.kind == Kind::changed ? "changed" : notice.kind == Kind::namesChanged ? "names" : "gone";
    if (!notice.name.empty()) out += ":" + notice.name;
  }
  return out;
}

TEST(DirectoryWatchesTest, HearsWhatChangesInsideAWatchedDirectory) {
  TemporaryDirectory tree;
  tree.write("d/a.jsonl", "a\n");
  auto watches = DirectoryWatches::subscribe();
  ASSERT_TRUE(watches);
  const auto watch = watches->add(tree / "d", false);
  ASSERT_TRUE(watch);
  // The file was written before the watch was added, and neither that write nor the adding itself
  // may leave a notice.
  EXPECT_EQ(render(watches->drain()), "");

  tree.append("d/a.jsonl", "b\n");
  const auto drained = watches->drain();
  // This has to stop the test when the batch is empty, since front() below needs an element.
  ASSERT_FALSE(drained.notices.empty());
  EXPECT_EQ(drained.notices.front(), (DirectoryWatches::Notice{*watch, Kind::changed, "a.jsonl"}));
  EXPECT_EQ(render(watches->drain()), "");  // drained once

  tree.write("d/b.jsonl", "");
  // The 13 characters are the length of "names:b.jsonl": the new name must be heard first, and
  // notices about the file's content may follow.
  EXPECT_EQ(render(watches->drain()).substr(0, 13), "names:b.jsonl");
  fs::rename(tree / "d/b.jsonl", tree / "d/c.jsonl");
  EXPECT_EQ(render(watches->drain()), "names:b.jsonl names:c.jsonl");
  // Touching the directory itself concerns no entry in it, so the notice has an empty name and
  // renders without a colon.
  fs::last_write_time(tree / "d", fs::file_time_type::clock::now());
  EXPECT_EQ(render(watches->drain()), "changed");  // the directory's own attributes
}

TEST(DirectoryWatchesTest, ADirectoryRemovedOrRenamedEndsItsWatch) {
  for (const bool renamed : {false, true}) {
    TemporaryDirectory tree;
    fs::create_directories(tree / "d");
    auto watches = DirectoryWatches::subscribe();
    ASSERT_TRUE(watches);
    ASSERT_TRUE(watches->add(tree / "d", false));
    if (renamed) {
      fs::rename(tree / "d", tree / "moved");
    } else {
      fs::remove(tree / "d");
    }
    // The prefix leaves room for more notices about the ending. This drain takes them all, so the
    // next one can be expected to be empty.
    EXPECT_EQ(render(watches->drain()).substr(0, 4), "gone") << renamed;
    // A renamed directory is no longer heard at its new place.
    if (renamed) tree.write("moved/x.jsonl", "x\n");
    EXPECT_EQ(render(watches->drain()), "") << renamed;
  }
}

TEST(DirectoryWatchesTest, SubscriptionsHearOnlyTheirOwnWatchesAndEndThemAlone) {
  TemporaryDirectory tree;
  fs::create_directories(tree / "shared");
  fs::create_directories(tree / "own");
  auto first = DirectoryWatches::subscribe();
  auto second = DirectoryWatches::subscribe();
  ASSERT_TRUE(first && second);
  const auto firstShared = first->add(tree / "shared", false);
  const auto secondShared = second->add(tree / "shared", false);
  ASSERT_TRUE(first->add(tree / "own", false));
  ASSERT_TRUE(firstShared && secondShared);
  // Equal numbers mean that a number alone does not tell the subscriptions apart: removing it from
  // the first must leave the second's watch on the same directory in place.
  EXPECT_EQ(*firstShared, *secondShared);  // one directory, one number

  // The order of the two writes fixes the first subscription's batch, o before s. The second did
  // not add "own", so its batch has to begin with s.
  tree.write("own/o", "");
  tree.write("shared/s", "");
  // Whichever drains first reads the kernel's queue for both.
  EXPECT_EQ(render(second->drain()).substr(0, 7), "names:s");
  EXPECT_EQ(render(first->drain()), "names:o names:s");

  first->remove(*firstShared);
  // After the removal the same write must be silent for the first subscription and still be heard
  // by the second.
  tree.write("shared/t", "");
  EXPECT_EQ(render(first->drain()), "");
  EXPECT_EQ(render(second->drain()).substr(0, 7), "names:t");

  first.reset();  // the other's watch goes on
  tree.write("shared/u", "");
  EXPECT_EQ(render(second->drain()).substr(0, 7), "names:u");
}

TEST(DirectoryWatchesTest, TooManyNoticesBetweenDrainsAreDroppedAndSaidSo) {
  TemporaryDirectory tree;
  fs::create_directories(tree / "d");
  // The limit is two notices, and the three files created below give at least three.
  auto watches = DirectoryWatches::subscribe(2);
  ASSERT_TRUE(watches);
  ASSERT_TRUE(watches->add(tree / "d", false));
  for (const char* name : {"a", "b", "c"}) tree.write(std::string("d/") + name, "");
  // The exact match shows that the whole batch is dropped, the first two notices included, and not
  // just those past the limit.
  EXPECT_EQ(render(watches->drain()), "overflowed");
  tree.write("d/e", "");
  // The overflow is reported once; the watch survives it and hears the next file.
  EXPECT_EQ(render(watches->drain()).substr(0, 7), "names:e");
}

TEST(DirectoryWatchesTest, WatchesOnlyDirectoriesAndFollowsALinkOnlyWhenAsked) {
  TemporaryDirectory tree;
  tree.write("d/file", "");
  fs::create_directory_symlink(tree / "d", tree / "link");
  auto watches = DirectoryWatches::subscribe();
  ASSERT_TRUE(watches);
  // A path that exists but is no directory is refused in the same way as a missing one, by an
  // empty result.
  EXPECT_FALSE(watches->add(tree / "d/file", false));
  EXPECT_FALSE(watches->add(tree / "missing", false));
  EXPECT_FALSE(watches->add(tree / "link", false));
  EXPECT_TRUE(watches->add(tree / "link", true));
}

}  // namespace directoryWatchesTests
}  // namespace
}  // namespace vessamire::platform
