/*
 * Checks whole-file writes, limited reads, path helpers and the handling of the home directory's
 * tilde. The writing tests follow one scheme: the new bytes go to a temporary file beside the
 * target, which is then renamed over it. They look at that temporary file at the moment before the
 * rename, after a killed writer and after a finished write. The path and tilde tests are mostly
 * plain tables of input and result.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Platform/Files.h"
#include "Platform/Home.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace filesTests {

using testing::TemporaryDirectory;

TEST(Files, WritesWholeFilesWithTheModeAndLeavesNoTemporary) {
  TemporaryDirectory dir;
  const std::string path = dir / "state.json";
  // The umask belongs to the whole process, so the old value is kept here and put back right after
  // the first write.
  const mode_t previous = ::umask(077);
  ASSERT_TRUE(platform::writeFileAtomically(path, "first", 0644).hasValue());
  ::umask(previous);
  ASSERT_TRUE(platform::writeFileAtomically(path, "second", 0600).hasValue());
  EXPECT_EQ(platform::readFile(path), "second");
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The status is read after the second write, so the mode compared is the one given to that call.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  // One entry means state.json alone: neither write left its temporary file behind.
  EXPECT_EQ(entries, 1u);
}

TEST(Files, ReportsTheFailingCall) {
  TemporaryDirectory dir;
  const auto result = platform::writeFileAtomically(dir / "missing/dir/file", "x");
  ASSERT_FALSE(result.hasValue());
  // The failure names the system call along with its errno. It also shows that writing does not
  // create missing parent directories.
  EXPECT_EQ(result.error(), (platform::SystemFailure{"open", ENOENT}));
}

TEST(Files, ReadsWithALimitAndRefusesWhatIsNoRegularFile) {
  TemporaryDirectory dir;
  dir.write("ten", "0123456789");
  // The limit is inclusive: ten bytes pass a limit of 10. With a limit of 9 the result is empty
  // and not the first nine bytes.
  EXPECT_EQ(platform::readFile(dir / "ten", 10), "0123456789");
  EXPECT_EQ(platform::readFile(dir / "ten", 9), std::nullopt);
  EXPECT_EQ(platform::readFile(dir.path()), std::nullopt);
  EXPECT_EQ(platform::readFile(dir / "absent"), std::nullopt);
  // A plain open of a pipe for reading waits until a writer comes, and none does here.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(platform::readFile(dir / "fifo"), std::nullopt);  // must not block
}

TEST(Files, CreatesDirectoriesAndSplitsPaths) {
  TemporaryDirectory dir;
  ASSERT_TRUE(platform::createDirectories(dir / "a/b/c").hasValue());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  // Creating directories that already exist counts as success, so callers need not look first.
  EXPECT_TRUE(platform::createDirectories(dir / "a/b/c").hasValue());
  EXPECT_EQ(platform::parentDirectory("/a/b"), "/a");
  // A trailing slash adds no component, so this has the same parent as "/a/b". A name without any
  // slash lies in ".".
  EXPECT_EQ(platform::parentDirectory("/a/b/"), "/a");
  EXPECT_EQ(platform::parentDirectory("/a"), "/");
  EXPECT_EQ(platform::parentDirectory("b"), ".");
  EXPECT_EQ(platform::joinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(platform::joinPath("/a", "b"), "/a/b");
}

// Directory iteration has no fixed order, so the names are gathered in a set that can be compared
// as a whole.
std::set<std::string> namesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename());
  return names;
}

// The check runs when the new bytes lie whole beside the file, just before
// the rename; its answer decides whether the file is replaced.
TEST(Files, ReplacesOnlyWhenTheCheckJustBeforeTheRenameFindsTheFileUnchanged) {
  for (const bool unchanged : {true, false}) {
    SCOPED_TRACE(unchanged);
    TemporaryDirectory dir;
    const std::string path = dir.write("settings.json", "old");
    std::vector<std::string> asideAtCheck;
    // The callback stands in for the caller's check. It reads the temporary file while the target
    // is still in place, then gives the answer that decides the outcome.
    const auto done = platform::replaceFileIfUnchanged(path, "new", 0600, [&] {
      for (const auto& name : namesIn(dir.path())) {
        // rfind from position 0 tests for a prefix: the hidden target name, then the writer's
        // process id. The random tail is not compared.
        if (name.rfind(".settings.json.tmp-" + std::to_string(::getpid()) + "-", 0) == 0) {
          asideAtCheck.push_back(platform::readFile(dir / name).value_or("<unreadable>"));
        }
      }
      return unchanged;
    });
    // A refused replacement is a normal result and not a failure, so both rounds must hold a
    // value.
    ASSERT_TRUE(done.hasValue());
    // One element shows that the check ran once with one temporary file present, and "new" shows
    // that the file was already complete.
    EXPECT_EQ(asideAtCheck, std::vector<std::string>{"new"});
    EXPECT_EQ(*done, unchanged ? platform::Replacement::replaced : platform::Replacement::changedMeanwhile);
    EXPECT_EQ(platform::readFile(path), unchanged ? "new" : "old");
    // The temporary file is gone either way: renamed over the target, or removed after the
    // refusal.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"settings.json"});
  }
}

// A writer killed in the middle of its temporary file leaves it behind; the
// next write of the same file removes it, and only it: a live writer's
// file (this process's, another running process's), other files' and
// names of another shape stay.
TEST(Files, TheNextWriteRemovesTemporaryFilesOfWritersThatAreGone) {
  TemporaryDirectory dir;
  const std::string path = dir.write("state.json", "old");
  // 65536 bytes are well past the 4096 at which the child is killed, so the write cannot finish.
  const std::string big(1 << 16, 'x');
  const int killed = testing::forkRunning([&] {
    testing::killWhenAFileGrowsPast(4096);
    return platform::writeFileAtomically(path, big).hasValue() ? 0 : 1;
  });
  // The child has to be reaped before its id counts as gone: until then a dead process still holds
  // its id.
  ASSERT_EQ(testing::reapKillingSignal(killed), SIGKILL);
  std::vector<std::string> left;
  for (const auto& name : namesIn(dir.path())) {
    if (name != "state.json") left.push_back(name);
  }
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(".state.json.tmp-" + std::to_string(killed) + "-", 0), 0u) << left[0];
  // The leftover holds exactly the 4096 bytes written before the kill, while the target still has
  // its old content because no rename took place.
  EXPECT_EQ(platform::readFile(dir / left[0]).value_or("").size(), 4096u);
  EXPECT_EQ(platform::readFile(path), "old");

  // Its id must belong to a live process during the next write, so the sleep is far longer than
  // the test.
  testing::SpawnedProcess running("/bin/sleep", {"sleep", "600"});
  const std::string dead = std::to_string(killed);
  // Names the cleanup has to leave alone. Each differs from a removable one in a single respect:
  // the writer is alive, the target is another, or the id, the tail or the leading dot does not
  // fit.
  const std::vector<std::string> kept = {
      ".state.json.tmp-" + std::to_string(::getpid()) + "-abcdefghij",   // this process writes it
      ".state.json.tmp-" + std::to_string(running.pid()) + "-0123456789",  // another live writer
      ".other.json.tmp-" + dead + "-abcdefghij",                           // another file's
      ".state.json.tmp-abcdefghij",                                        // no writer named
      ".state.json.tmp-" + dead + "-abc",                                  // not our shape
      ".state.json.tmp-" + dead + "-ABCDEFGHIJ",
      "state.json.tmp-" + dead + "-abcdefghij",
  };
  for (const auto& name : kept) dir.write(name, "someone's");
  // This one fits in full: the target's name, a dead writer's id and ten lowercase characters.
  // Together with the real leftover, the next write has two files to remove.
  const std::string constructed = ".state.json.tmp-" + dead + "-zyxwvutsrq";
  dir.write(constructed, "gone");

  ASSERT_TRUE(platform::writeFileAtomically(path, "new").hasValue());
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert("state.json");
  // Comparing the whole set catches both errors, a leftover that stayed and a kept file that was
  // removed.
  EXPECT_EQ(namesIn(dir.path()), expected);
  EXPECT_EQ(platform::readFile(path), "new");
}

TEST(Home, AbbreviatesPathsInsideTheHomeDirectory) {
  EXPECT_EQ(platform::abbreviatingWithTilde("/home/me/src/app", "/home/me"), "~/src/app");
  EXPECT_EQ(platform::abbreviatingWithTilde("/home/me", "/home/me"), "~");
  // The home directory must match whole components: "/home/meow" starts with "/home/me" but lies
  // outside it. With "/" as home nothing is shortened.
  EXPECT_EQ(platform::abbreviatingWithTilde("/home/meow/x", "/home/me"), "/home/meow/x");
  EXPECT_EQ(platform::abbreviatingWithTilde("/etc", "/"), "/etc");
  EXPECT_EQ(platform::homeDirectory().front(), '/');
  EXPECT_FALSE(platform::processEnvironment().empty());
}

// The tilde is replaced when it is the whole path or is followed by a slash. "~bob" and "~~" stay,
// as does a tilde further inside the path.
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

}  // namespace filesTests
}  // namespace
}  // namespace vessamire
