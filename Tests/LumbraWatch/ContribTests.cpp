// What contrib/ gives lumbra-watch's users, run as they run it: the status
// bar script under the system's perl over recorded JSON lines, and the
// systemd user unit, whose command line the built program accepts and,
// where systemd-analyze is installed, that systemd accepts.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Eventually.h"
#include "FileSystemFixtures.h"
#include "Platform/FileCreation.h"
#include "ProgramRun.h"
#include "TemporaryDirectory.h"
#include "WatchProgram.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace contribTests {

using testing::ProgramRun;

std::string sourceFile(const std::string& relative) {
  const char* root = std::getenv("VESSAMIRE_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

const std::string statusScript = sourceFile("contrib/statusbar/lumbra-watch-status");
const std::string userUnit = sourceFile("contrib/systemd/lumbra-watch.service");

// Sessions come, change and go; a notice and a line that is no JSON are
// passed over; an unchanged summary is not printed again; a session that
// ended counts no more; with no session left working or waiting, the idle
// ones are counted, and with none at all the line is empty.
TEST(StatusBarScript, PrintsTheSummaryOfTheJSONLinesEachTimeItChanges) {
  const std::string lines = testing::contents(sourceFile("Tests/LumbraWatch/Fixtures/lumbra-watch-lines.jsonl"));
  ASSERT_FALSE(lines.empty());
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  for (const Case& c : std::vector<Case>{
           {{}, "1 working\n1 waiting · 1 working\n2 waiting\n1 waiting\n1 idle\n\n1 working\n"},
           {{"--last"}, "1 working\n"},
       }) {
    std::vector<std::string> argv = {"perl", statusScript};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    ProgramRun run("/usr/bin/perl", argv, lines);
    EXPECT_EQ(run.wait(), 0);
    EXPECT_EQ(run.output(), c.output);
    EXPECT_EQ(run.error(), "");
  }
  ProgramRun nothing("/usr/bin/perl", {"perl", statusScript, "--last"}, "");
  EXPECT_EQ(nothing.wait(), 0);
  EXPECT_EQ(nothing.output(), "\n");
}

// The [Service] section's ExecStart, split at spaces.
std::vector<std::string> execStart(const std::string& unit) {
  std::istringstream lines(unit);
  std::string section;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[")) section = line;
    if (section != "[Service]" || !line.starts_with("ExecStart=")) continue;
    std::vector<std::string> words;
    std::istringstream split(line.substr(std::string("ExecStart=").size()));
    for (std::string word; split >> word;) words.push_back(word);
    return words;
  }
  return {};
}

// The unit runs lumbra-watch from ~/.local/bin as JSON lines for the
// journal; the built program runs with those arguments until SIGTERM ends
// it cleanly, and systemd finds nothing to object to in the unit.
TEST(UserUnit, RunsLumbraWatchAsJSONLinesWithArgumentsItAccepts) {
  const std::string unit = testing::contents(userUnit);
  const auto command = execStart(unit);
  ASSERT_EQ(command, (std::vector<std::string>{"%h/.local/bin/lumbra-watch", "--json"}));
  EXPECT_NE(unit.find("\nStandardOutput=journal\n"), std::string::npos);
  EXPECT_NE(unit.find("\nWantedBy=default.target\n"), std::string::npos);

  testing::WatchHome home;
  std::vector<std::string> argv = {"lumbra-watch"};
  argv.insert(argv.end(), command.begin() + 1, command.end());
  ProgramRun run(testing::watchProgram(), argv, "", {.environment = home.environment()});
  ASSERT_TRUE(testing::eventually([&] { return testing::exists(home.dataFile("lumbra-watch.pid")); }));
  ::kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.wait(), 0) << run.error();

  if (!platform::isExecutableFile("/usr/bin/systemd-analyze")) GTEST_SKIP() << "no systemd-analyze here";
  // As `cmake --install` writes it: the program named by its full path.
  testing::TemporaryDirectory dir;
  std::string installed = unit;
  installed.replace(installed.find(command.front()), command.front().size(), testing::watchProgram());
  const std::string copy = dir.write("lumbra-watch.service", installed);
  ProgramRun verify("/usr/bin/systemd-analyze", {"systemd-analyze", "verify", copy}, "");
  EXPECT_EQ(verify.wait(), 0) << verify.output() << verify.error();
}

}  // namespace contribTests
}  // namespace
}  // namespace vessamire
