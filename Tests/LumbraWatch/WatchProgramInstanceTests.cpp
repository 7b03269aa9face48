// One lumbra-watch per data directory, run as users run it: the built
// program as a child with a temporary home. A second one refuses and says
// who holds the directory: the live holder by its pid, or that another one
// is still starting; never a holder that has died, never an empty pid.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Eventually.h"
#include "FileSystemFixtures.h"
#include "Platform/FileStatus.h"
#include "ProgramRun.h"
#include "Scripts.h"
#include "WatchProgram.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchProgramInstanceTests {

using testing::contents;
using testing::eventually;
using testing::exists;
using testing::isRunning;
using testing::ProgramRun;
using testing::WatchHome;
using testing::watchProgram;

std::string namedRefusal(int pid, const std::string& data) {
  return "lumbra-watch: another lumbra-watch (process " + std::to_string(pid) + ") is already watching " + data +
         ".\n";
}

std::string startingRefusal(const std::string& data) {
  return "lumbra-watch: another lumbra-watch is starting for " + data + ".\n";
}

// One watcher per data directory: a second one names the first and leaves
// everything of it as it was. The first keeps its pid in the lock file and
// takes it out when it ends.
TEST(WatchProgramInstance, ASecondWatchRefusesAndLeavesTheFirstAlone) {
  WatchHome home;
  ProgramRun first(watchProgram(), {"lumbra-watch", "--json"}, "", {.environment = home.environment()});
  ASSERT_TRUE(eventually([&] { return exists(home.dataFile("room.json")) && exists(home.dataFile("room.sock")); }));
  const std::string pidFile = contents(home.dataFile("lumbra-watch.pid"));
  ASSERT_EQ(pidFile, std::to_string(first.pid()) + "\n");
  EXPECT_EQ(contents(home.dataFile("lumbra-watch.lock")), pidFile);
  const auto socket = FileStatus::of(home.dataFile("room.sock"), false);
  ASSERT_TRUE(socket);

  ProgramRun second(watchProgram(), {"lumbra-watch"}, "", {.environment = home.environment()});
  EXPECT_EQ(second.wait(), 1);
  EXPECT_EQ(second.error(), namedRefusal(first.pid(), home.data));
  EXPECT_EQ(second.output(), "");

  EXPECT_TRUE(isRunning(first.pid()));
  EXPECT_EQ(contents(home.dataFile("lumbra-watch.pid")), pidFile);
  EXPECT_EQ(contents(home.dataFile("lumbra-watch.lock")), pidFile);
  const auto socketAfter = FileStatus::of(home.dataFile("room.sock"), false);
  ASSERT_TRUE(socketAfter);
  EXPECT_EQ(socketAfter->inode, socket->inode);
  EXPECT_TRUE(exists(home.dataFile("room.json")));

  ::kill(first.pid(), SIGTERM);
  EXPECT_EQ(first.wait(), 0);
  EXPECT_FALSE(exists(home.dataFile("room.sock")));
  EXPECT_EQ(contents(home.dataFile("lumbra-watch.lock")), "");
}

// A holder as lumbra-watch is one, stopped where the test wants it: it
// takes the lock on the lock file (kept open, not emptied), writes its pid
// into it when the third argument is "record", says it is ready, then waits.
constexpr const char* holderScript = R"sh(exec 9>>"$1"
flock -x 9 || exit 1
if [ "$3" = record ]; then printf '%s\n' "$$" > "$1"; fi
: > "$2"
exec sleep 600
)sh";

// What the files say before the holder comes: what a holder killed before
// it had left, or nothing at all.
enum class LeftBehind { nothing, deadProcess, zombie };

struct HolderCase {
  const char* name;
  LeftBehind left;
  bool holderRecords;  // the holder has written its pid
  friend void PrintTo(const HolderCase& c, std::ostream* out) { *out << c.name; }
};

class WatchProgramInstanceHolder : public ::testing::TestWithParam<HolderCase> {};

// The pid a holder killed before has left in the lock file and in
// "lumbra-watch.pid" is never named: the refusal names the holder once it
// has written its pid, and until then says another one is starting.
TEST_P(WatchProgramInstanceHolder, NamesOnlyTheLiveHolder) {
  const HolderCase& c = GetParam();
  WatchHome home;
  // A process that has ended: collected, or not yet (a zombie keeps its pid).
  ProgramRun ended("/bin/sh", {"sh", "-c", "exit 0"}, "");
  if (c.left == LeftBehind::deadProcess) {
    ASSERT_EQ(ended.wait(), 0);
  }
  ASSERT_TRUE(eventually([&] { return !isRunning(ended.pid()); }));
  std::filesystem::create_directories(home.data);
  if (c.left != LeftBehind::nothing) {
    const std::string pid = std::to_string(ended.pid()) + "\n";
    home.dir.write("data/lumbra-watch.lock", pid);
    home.dir.write("data/lumbra-watch.pid", pid);
  }
  const std::string holderProgram = testing::writeScript(home.dir, "holder", holderScript);
  ProgramRun holder(holderProgram,
                    {"holder", home.dataFile("lumbra-watch.lock"), home.dir / "ready", c.holderRecords ? "record" : ""},
                    "");
  ASSERT_TRUE(eventually([&] { return exists(home.dir / "ready"); }));
  const std::string lockBefore = contents(home.dataFile("lumbra-watch.lock"));

  ProgramRun refused(watchProgram(), {"lumbra-watch", "--json"}, "", {.environment = home.environment()});
  EXPECT_EQ(refused.wait(), 1);
  EXPECT_EQ(refused.error(),
            c.holderRecords ? namedRefusal(holder.pid(), home.data) : startingRefusal(home.data));
  EXPECT_EQ(refused.output(), "");
  EXPECT_TRUE(isRunning(holder.pid()));
  EXPECT_EQ(contents(home.dataFile("lumbra-watch.lock")), lockBefore);
}

INSTANTIATE_TEST_SUITE_P(
    WatchProgram, WatchProgramInstanceHolder,
    ::testing::ValuesIn(std::vector<HolderCase>{
        HolderCase{"RecordedOverADeadHoldersPid", LeftBehind::deadProcess, true},
        HolderCase{"RecordedOnAFirstStart", LeftBehind::nothing, true},
        HolderCase{"UnrecordedOverADeadHoldersPid", LeftBehind::deadProcess, false},
        HolderCase{"UnrecordedOverAZombiesPid", LeftBehind::zombie, false},
        HolderCase{"UnrecordedOnAFirstStart", LeftBehind::nothing, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// Many started at once on one directory, just after its holder was killed:
// exactly one runs, and every other one names that one or says it is
// starting, never the killed one.
TEST(WatchProgramInstance, ManyStartedAtOnceNameOnlyTheOneThatRuns) {
  WatchHome home;
  {
    ProgramRun killed(watchProgram(), {"lumbra-watch", "--json"}, "", {.environment = home.environment()});
    ASSERT_TRUE(eventually([&] { return exists(home.dataFile("lumbra-watch.pid")); }));
    ::kill(killed.pid(), SIGKILL);
    EXPECT_EQ(killed.wait(), -1);
  }
  ASSERT_TRUE(exists(home.dataFile("lumbra-watch.pid")));

  // Each waits for its line on a gate (a pipe with a name), then becomes
  // lumbra-watch; the lines go in at once, so the watches start together.
  const std::string gate = home.dir / "gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  // Held open to the end: a gate that no one holds open loses the lines
  // that late openers have not read yet.
  const struct Gate {
    int end;
    ~Gate() { ::close(end); }
  } gateEnd{::open(gate.c_str(), O_RDWR | O_CLOEXEC)};
  ASSERT_GE(gateEnd.end, 0);
  const std::string gated = testing::writeScript(home.dir, "gated", "read _ < \"$1\"\nexec \"$2\" --json\n");
  constexpr size_t count = 10;
  std::vector<std::unique_ptr<ProgramRun>> runs;
  for (size_t i = 0; i < count; ++i) {
    runs.push_back(std::make_unique<ProgramRun>(gated, std::vector<std::string>{"gated", gate, watchProgram()}, "",
                                                ProgramRun::Options{.environment = home.environment()}));
  }
  const std::string lines(count, '\n');
  ASSERT_EQ(::write(gateEnd.end, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  const auto runningCount = [&] {
    return std::count_if(runs.begin(), runs.end(), [](const auto& run) { return isRunning(run->pid()); });
  };
  ASSERT_TRUE(eventually([&] { return runningCount() == 1; })) << runningCount() << " run";
  const auto survivor = std::find_if(runs.begin(), runs.end(), [](const auto& run) { return isRunning(run->pid()); });
  ASSERT_NE(survivor, runs.end());
  const int runner = (*survivor)->pid();

  for (const auto& run : runs) {
    if (run->pid() == runner) continue;
    EXPECT_EQ(run->wait(), 1);
    const std::string error = run->error();
    EXPECT_TRUE(error == namedRefusal(runner, home.data) || error == startingRefusal(home.data)) << error;
  }
  EXPECT_TRUE(isRunning(runner));
  ASSERT_TRUE(eventually([&] { return exists(home.dataFile("room.sock")); }));
  ::kill(runner, SIGTERM);
  EXPECT_EQ((*survivor)->wait(), 0);
}

}  // namespace watchProgramInstanceTests
}  // namespace
}  // namespace vessamire
