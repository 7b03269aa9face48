/*
 * Checks two steps around replacing a file: finding the file that a path really names through its
 * links, and copying a file with a given mode. Expected paths are built from the directory's
 * canonical name, since resolving also removes links above the temporary directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Platform/FileReplacement.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace fileReplacementTests {

using testing::TemporaryDirectory;

// The directory as the kernel names it (the temporary folder may itself sit
// behind a link).
std::string canonical(const std::string& path) {
  // With a null buffer realpath allocates its result with malloc, so it has to be released with
  // free. The returned string copies it first; when realpath fails, the path comes back as given.
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  return real ? real.get() : path;
}

TEST(FileReplacement, FollowsLinksToTheFileTheyName) {
  TemporaryDirectory dir;
  const std::string root = canonical(dir.path());
  dir.write("real/settings.json", "{}");
  ASSERT_TRUE(testing::makeSymbolicLink("real", dir / "linked-dir"));
  ASSERT_TRUE(testing::makeSymbolicLink("real/settings.json", dir / "one.json"));
  ASSERT_TRUE(testing::makeSymbolicLink("one.json", dir / "two.json"));
  // The target does not exist yet. It must still be resolved, so that a first write lands where
  // the link points and does not replace the link.
  ASSERT_TRUE(testing::makeSymbolicLink(root + "/real/not-yet.json", dir / "dangling.json"));
  // The two links name each other, so following them has no end and must give ELOOP.
  ASSERT_TRUE(testing::makeSymbolicLink("loop-b", dir / "loop-a"));
  ASSERT_TRUE(testing::makeSymbolicLink("loop-a", dir / "loop-b"));

  struct Case {
    std::string path;
    std::string resolved;
  };
  // As an example, two.json leads to one.json and from there to real/settings.json. The last path
  // has no existing parent, so it is expected back unchanged, with dir and not root in front.
  const Case cases[] = {
      {dir / "real/settings.json", root + "/real/settings.json"},
      {dir / "two.json", root + "/real/settings.json"},
      {dir / "linked-dir/settings.json", root + "/real/settings.json"},
      {dir / "dangling.json", root + "/real/not-yet.json"},
      {dir / "missing/dir/file.json", dir / "missing/dir/file.json"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.path);
    const auto resolved = platform::resolvingSymbolicLinks(each.path);
    ASSERT_TRUE(resolved.hasValue());
    EXPECT_EQ(*resolved, each.resolved);
  }
  const auto looping = platform::resolvingSymbolicLinks(dir / "loop-a");
  ASSERT_FALSE(looping.hasValue());
  EXPECT_EQ(looping.error().code, ELOOP);
}

TEST(FileReplacement, CopiesWithTheGivenModeAndRefusesWhatIsNoRegularFile) {
  TemporaryDirectory dir;
  const std::string source = dir.write("settings.json", "{\"token\": \"secret\"}");
  ASSERT_TRUE(platform::copyFile(source, dir / "copy", 0600).hasValue());
  EXPECT_EQ(platform::readFile(dir / "copy"), "{\"token\": \"secret\"}");
  struct stat status {};
  ASSERT_EQ(::stat((dir / "copy").c_str(), &status), 0);
  // The mask 07777 takes in the set-id and sticky bits too, so none of them may appear beside
  // 0600.
  EXPECT_EQ(status.st_mode & 07777, 0600u);

  EXPECT_EQ(platform::copyFile(dir / "absent", dir / "x", 0600).error().code, ENOENT);
  EXPECT_EQ(platform::copyFile(dir.path(), dir / "x", 0600).error().code, EINVAL);
}

}  // namespace fileReplacementTests
}  // namespace
}  // namespace vessamire
