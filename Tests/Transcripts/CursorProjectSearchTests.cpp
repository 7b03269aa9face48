/*
 * Checks how a path is spelled with dashes and how the search goes back from such a spelling to a
 * directory. Spelling loses which separator stood where, so projectDirectory has to walk the real
 * tree below a start directory, and it answers only when a single directory fits. The caller also
 * passes the directories not to enter, a set that unsearchedDirectories builds from a home
 * directory. The tests pin both the answers and the limits of the walk: its number of listings,
 * its device and the kernel's trees.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Listeners/CursorTranscriptListener.h"
#include "Platform/DirectoryWalk.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace cursorProjectSearchTests {

namespace fs = std::filesystem;
using Listener = CursorTranscriptListener;

// Each run of other bytes becomes one dash, and none is kept at either end: "--a__b.." gives
// "a-b". Only ASCII counts, so the é of "café-bar" merges with the dash after it.
TEST(CursorProjectSpelling, KeepsRunsOfLettersAndDigits) {
  const struct {
    const char* name;
    const char* spelled;
  } cases[] = {
      {"my.project", "my-project"}, {"my project", "my-project"}, {"Users-me-src-app2", "Users-me-src-app2"},
      {"--a__b..", "a-b"},          {"---", ""},                  {"café-bar", "caf-bar"},
      {"日本", ""},                 {"", ""},
  };
  for (const auto& test : cases) EXPECT_EQ(Listener::spelling(test.name), test.spelled) << test.name;
}

TEST(CursorProjectSearch, LeavesTheHomeDirectorysPersonalFoldersOut) {
  EXPECT_EQ(Listener::unsearchedDirectories("/home/me"),
            (std::set<std::string>{"/Network", "/Volumes", "/home/me/Desktop", "/home/me/Documents",
                                   "/home/me/Downloads", "/home/me/Library", "/home/me/Movies", "/home/me/Music",
                                   "/home/me/Pictures"}));
}

TEST(CursorProjectSearch, FindsTheOnlyDirectorySpellingTheName) {
  testing::TemporaryDirectory root;
  // A slash is spelled as a dash too, so a-b/c and a/b-c below home/you both read
  // "home-you-a-b-c".
  for (const char* directory : {"home/me/src/my.app", "home/me/src/other", "home/me/Documents/notes",
                                "home/you/a-b/c", "home/you/a/b-c", "srv/x y/z"}) {
    fs::create_directories(root / directory);
  }
  root.write("home/me/src/file", "");
  fs::create_directory_symlink(root / "home/me/src/my.app", root / "home/me/linked");
  const auto unsearched = Listener::unsearchedDirectories(root / "home/me");
  const struct {
    const char* name;
    std::optional<std::string> expected;
  } cases[] = {
      {"home-me-src-my-app", root / "home/me/src/my.app"},
      {"home-me-src-my-app-", root / "home/me/src/my.app"},
      {"srv-x-y-z", root / "srv/x y/z"},
      {"home-me-linked", root / "home/me/linked"},  // links are followed
      {"home-me-src", root / "home/me/src"},
      {"home-me-Documents-notes", std::nullopt},      // never entered
      {"home-you-a-b-c", std::nullopt},               // two directories spell it
      {"home-me-src-file", std::nullopt},             // not a directory
      {"home-me-src-my", std::nullopt},
      {"home-me-sr", std::nullopt},
      {"...", std::nullopt},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(Listener::projectDirectory(test.name, root.path(), unsearched), test.expected) << test.name;
  }
  EXPECT_EQ(Listener::projectDirectory("a", root / "missing", {}), std::nullopt);
  // The start itself is in the unsearched set, so nothing is found although home/me exists.
  EXPECT_EQ(Listener::projectDirectory("home-me", root.path(), {root.path()}), std::nullopt);
}

// Every directory whose name spells "a" is listed in search of "b": the
// search lists the start and then at most 511 of them.
TEST(CursorProjectSearch, ListsAtMost512Directories) {
  testing::TemporaryDirectory root;
  // 20 marks give 20 * 20 * 2 = 800 distinct names, more than the search may list.
  const std::string marks = "._,+=~!@#%^&()[]{};'";
  std::vector<std::string> names;
  for (char first : marks) {
    for (char second : marks) {
      names.push_back(std::string("a") + first + second);
      names.push_back(std::string(1, first) + "a" + second);
    }
  }
  // The search takes the names in sorted order, so an index in this list tells how many listings
  // come before it.
  std::sort(names.begin(), names.end());
  ASSERT_GT(names.size(), 520u);
  for (const auto& name : names) fs::create_directory(root / name);

  const struct {
    size_t holder;
    bool found;
  } cases[] = {{0, true}, {510, true}, {511, false}, {519, false}};
  // Index 510 is the 511th name and, after the start, the 512th listing, the last one allowed;
  // index 511 would need a 513th.
  for (const auto& test : cases) {
    fs::create_directory(root / (names[test.holder] + "/b"));
    const auto found = Listener::projectDirectory("a-b", root.path(), {});
    EXPECT_EQ(found.has_value(), test.found) << test.holder;
    if (found) {
      EXPECT_EQ(*found, root / (names[test.holder] + "/b"));
    }
    // The next case must have a single holder of "b", or an earlier one would be found instead.
    fs::remove(root / (names[test.holder] + "/b"));
  }
}

TEST(CursorProjectSearch, StaysOffTheKernelsTrees) {
  // /proc/self, /sys/kernel and /dev/shm exist on every Linux system.
  for (const char* name : {"proc-self", "sys-kernel", "dev-shm"}) {
    // The unsearched set is empty, so the refusal comes from the search itself.
    EXPECT_EQ(Listener::projectDirectory(name, "/", {}), std::nullopt) << name;
  }
}

TEST(CursorProjectSearch, StaysOnTheStartDirectorysDevice) {
  testing::TemporaryDirectory root;
  const auto here = platform::DirectoryWalk::deviceOf(root.path());
  const auto other = platform::DirectoryWalk::deviceOf("/dev/shm");
  if (!here || !other || *here == *other) {
    GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  }
  fs::create_directories(root / "mounts");
  fs::create_directories(root / "local/shared");
  fs::create_directory_symlink("/dev/shm", root / "mounts/shm");
  // This link stays on the start's device and is followed, which shows that mounts/shm is refused
  // for its target's device and not for being a link.
  fs::create_directory_symlink(root / "local/shared", root / "mounts/near");
  EXPECT_EQ(Listener::projectDirectory("mounts-shm", root.path(), {}), std::nullopt);
  EXPECT_EQ(Listener::projectDirectory("mounts-near", root.path(), {}), root / "mounts/near");
}

}  // namespace cursorProjectSearchTests
}  // namespace
}  // namespace vessamire
