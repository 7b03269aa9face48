#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Platform/Files.h"
#include "Platform/Home.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {

using testing::TemporaryDirectory;

TEST(Files, WritesWholeFilesWithTheModeAndLeavesNoTemporary) {
  TemporaryDirectory dir;
  const std::string path = dir / "state.json";
  const mode_t previous = ::umask(077);
  ASSERT_TRUE(platform::writeFileAtomically(path, "first", 0644).hasValue());
  ::umask(previous);
  ASSERT_TRUE(platform::writeFileAtomically(path, "second", 0600).hasValue());
  EXPECT_EQ(platform::readFile(path), "second");
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(Files, ReportsTheFailingCall) {
  TemporaryDirectory dir;
  const auto result = platform::writeFileAtomically(dir / "missing/dir/file", "x");
  ASSERT_FALSE(result.hasValue());
  EXPECT_EQ(result.error(), (platform::SystemFailure{"open", ENOENT}));
}

TEST(Files, ReadsWithALimitAndRefusesWhatIsNoRegularFile) {
  TemporaryDirectory dir;
  dir.write("ten", "0123456789");
  EXPECT_EQ(platform::readFile(dir / "ten", 10), "0123456789");
  EXPECT_EQ(platform::readFile(dir / "ten", 9), std::nullopt);
  EXPECT_EQ(platform::readFile(dir.path()), std::nullopt);
  EXPECT_EQ(platform::readFile(dir / "absent"), std::nullopt);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(platform::readFile(dir / "fifo"), std::nullopt);  // must not block
}

TEST(Files, CreatesDirectoriesAndSplitsPaths) {
  TemporaryDirectory dir;
  ASSERT_TRUE(platform::createDirectories(dir / "a/b/c").hasValue());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(platform::createDirectories(dir / "a/b/c").hasValue());
  EXPECT_EQ(platform::parentDirectory("/a/b"), "/a");
  EXPECT_EQ(platform::parentDirectory("/a/b/"), "/a");
  EXPECT_EQ(platform::parentDirectory("/a"), "/");
  EXPECT_EQ(platform::parentDirectory("b"), ".");
  EXPECT_EQ(platform::joinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(platform::joinPath("/a", "b"), "/a/b");
}

TEST(Home, AbbreviatesPathsInsideTheHomeDirectory) {
  EXPECT_EQ(platform::abbreviatingWithTilde("/home/me/src/app", "/home/me"), "~/src/app");
  EXPECT_EQ(platform::abbreviatingWithTilde("/home/me", "/home/me"), "~");
  EXPECT_EQ(platform::abbreviatingWithTilde("/home/meow/x", "/home/me"), "/home/meow/x");
  EXPECT_EQ(platform::abbreviatingWithTilde("/etc", "/"), "/etc");
  EXPECT_EQ(platform::homeDirectory().front(), '/');
  EXPECT_FALSE(platform::processEnvironment().empty());
}

TEST(Home, ExpandsALeadingTildeOnly) {
  const struct {
    const char* path;
    const char* expanded;
  } cases[] = {
      {"~", "/home/me"}, {"~/s", "/home/me/s"}, {"~bob/s", "~bob/s"}, {"/a/~/b", "/a/~/b"},
      {"s/~", "s/~"},    {"", ""},              {"~~/s", "~~/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::expandingTilde(c.path, "/home/me"), c.expanded) << c.path;
}

}  // namespace
}  // namespace vessamire
