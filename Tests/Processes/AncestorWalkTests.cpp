/*
 * Checks how a chain of parent processes is built and how its folders are named. Most walks run on
 * a parent map instead of the live system: the reader made from the map answers for each pid and
 * logs the request, so a test can check both the chain and the number of reads it took. The last
 * test starts a real shell, reads it through the platform layer and walks from it to the test
 * process.
 */
#include <gtest/gtest.h>

#include <map>

#include "Jump/AncestorWalk.h"
#include "Platform/Files.h"
#include "Platform/Processes.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace ancestorWalkTests {

using testing::SpawnedProcess;
using testing::TemporaryDirectory;

// A process table as a parent map: each pid read is recorded.
struct Table {
  // Maps a pid to its parent. A pid that is no key here stands for a process that cannot be read.
  std::map<int32_t, int32_t> parents;
  std::vector<int32_t> asked;

  // The returned function holds a pointer to this table, so the table must outlive the walks that
  // use it.
  AncestorWalk::Reader reader() {
    return [this](int32_t pid) -> std::optional<RunningProcess> {
      // Logged before the lookup, so a failed read counts too.
      asked.push_back(pid);
      const auto found = parents.find(pid);
      if (found == parents.end()) return std::nullopt;
      return RunningProcess{.pid = pid, .parentPID = found->second, .name = "p" + std::to_string(pid)};
    };
  }
};

std::vector<int32_t> pids(const std::vector<RunningProcess>& processes) {
  std::vector<int32_t> all;
  for (const auto& process : processes) all.push_back(process.pid);
  return all;
}

TEST(AncestorWalk, StopsAtTheSystemACycleTheLimitAndAnUnreadableProcess) {
  struct Case {
    const char* name;
    std::map<int32_t, int32_t> parents;
    int32_t first;
    std::set<int32_t> seen;
    std::vector<int32_t> expected;
  };
  // In the cycle case the walk lists 40, 30 and 20, then meets 40 again as the parent of 20 and
  // ends. With 99 already seen it ends after 30, although 99 has an entry and a parent of its own.
  const std::vector<Case> cases = {
      {"up to the system", {{40, 30}, {30, 20}, {20, 1}}, 40, {}, {40, 30, 20}},
      {"parent 0 ends too", {{40, 0}}, 40, {}, {40}},
      {"first below 2", {{1, 0}}, 1, {}, {}},
      {"first 0", {}, 0, {}, {}},
      {"a cycle stops at the first repeat", {{40, 30}, {30, 20}, {20, 40}}, 40, {}, {40, 30, 20}},
      {"the caller's own pid counts as seen", {{40, 30}, {30, 99}, {99, 20}, {20, 1}}, 40, {99}, {40, 30}},
      {"an unreadable process ends the list", {{40, 30}, {20, 1}}, 40, {}, {40}},
  };
  for (const auto& each : cases) {
    Table table{each.parents, {}};
    EXPECT_EQ(pids(AncestorWalk::walk(each.first, each.seen, table.reader())), each.expected) << each.name;
  }
}

TEST(AncestorWalk, CutsALongChainAtSixtyFour) {
  Table table;
  // Links pids 1000 down to 901, a hundred in all, so the limit ends the walk and not the end of
  // the map.
  for (int32_t pid = 1000; pid > 900; --pid) table.parents[pid] = pid - 1;
  const auto chain = AncestorWalk::walk(1000, {}, table.reader());
  ASSERT_EQ(chain.size(), 64u);
  EXPECT_EQ(chain.front().pid, 1000);
  // 64 processes counted down from 1000 end at 1000 - 63 = 937.
  EXPECT_EQ(chain.back().pid, 937);
  // No read is spent on the process past the limit. This must come before the next walk, which
  // adds to the same log.
  EXPECT_EQ(table.asked.size(), 64u);
  EXPECT_EQ(AncestorWalk::walk(1000, {}, table.reader(), {.maximumProcesses = 3}).size(), 3u);
}

TEST(AncestorWalk, NamesProjectsByTheirFoldersOnce) {
  const auto in = [](std::optional<std::string> directory) {
    return RunningProcess{.pid = 2, .parentPID = 1, .workingDirectory = std::move(directory)};
  };
  struct Case {
    std::vector<RunningProcess> processes;
    std::optional<std::string> own;
    std::vector<std::string> expected;
  };
  // A trailing slash does not change the name, the root and an empty or missing directory give
  // none, and a folder shared with the own directory is named once.
  const std::vector<Case> cases = {
      {{in("/work/garden"), in("/work/garden")}, "/", {"garden"}},
      {{in("/work/garden/"), in(std::nullopt), in("/"), in("/home/shed")}, "/work/garden", {"garden", "shed"}},
      {{in(""), in("relative/tool")}, std::nullopt, {"tool"}},
      {{}, "/srv/own", {"own"}},
      {{}, std::nullopt, {}},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(AncestorWalk::directoryNames(each.processes, each.own), each.expected);
  }
}

TEST(AncestorWalk, ReadsAChildWithItsWorkingDirectory) {
  TemporaryDirectory directory;
  const std::string folder = directory / "naïve project";
  ASSERT_TRUE(platform::createDirectories(folder));
  // The argument after the command string becomes $0, here the folder. The pid is printed only
  // once cd has succeeded, so the line read below also proves that the directory has changed.
  SpawnedProcess child("/bin/sh", {"sh", "-c", "cd \"$0\" && echo $$ && read _; exit 0", folder});
  ASSERT_TRUE(child.started());
  const auto line = child.readLine();
  ASSERT_TRUE(line);
  const int32_t pid = std::stoi(*line);
  EXPECT_EQ(platform::processWorkingDirectory(pid), folder);

  const auto plain = AncestorWalk::read(pid, {});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->workingDirectory, std::nullopt);
  EXPECT_EQ(plain->tty, std::nullopt);
  const auto withDirectory = AncestorWalk::read(pid, {.workingDirectory = true});
  ASSERT_TRUE(withDirectory);
  EXPECT_EQ(withDirectory->workingDirectory, folder);
  EXPECT_EQ(withDirectory->parentPID, platform::currentProcessID());
  // The name differs from argument zero, which is sh: the test expects /bin/sh to be dash.
  EXPECT_EQ(withDirectory->name, "dash");
  EXPECT_EQ(withDirectory->arguments, (std::vector<std::string>{"sh", "-c", "cd \"$0\" && echo $$ && read _; exit 0", folder}));
  EXPECT_EQ(AncestorWalk::read(pid, {.userID = platform::effectiveUserID() + 1}), std::nullopt);

  const auto chain = AncestorWalk::walk(pid, {}, [](int32_t each) { return AncestorWalk::read(each, {}); });
  ASSERT_GE(chain.size(), 2u);
  EXPECT_EQ(chain[1].pid, platform::currentProcessID());
  child.closeInput();
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(platform::processWorkingDirectory(pid), std::nullopt);
}

}  // namespace ancestorWalkTests
}  // namespace
}  // namespace vessamire
