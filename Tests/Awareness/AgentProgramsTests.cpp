#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentProgramFakes.h"
#include "Awareness/AgentPrograms.h"
#include "FileSystemFixtures.h"
#include "Platform/Files.h"
#include "Scripts.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentProgramsTests {

using testing::TemporaryDirectory;
using testing::writeScript;
namespace state = agentConnectionState;

using testing::fakeClaude;
using testing::fakeCodex;

using testing::contents;

struct Fixture {
  TemporaryDirectory dir;
  std::string home = dir / "home";
  AgentPrograms programs() const {
    AgentPrograms programs{home, {{"PATH", dir / "bin" + ":/usr/bin:/bin"}, {"HOME", home}, {"SHELL", "/bin/sh"}}};
    return programs;
  }
  AgentConnector connector(AgentKind agent, const std::string& helperPath) const {
    const auto programs = this->programs();
    return AgentConnector{*AgentCLI::cli(agent), helperPath, home, programs.locator(), programs.runner()};
  }
};

TEST(AgentPrograms, RegistersWithClaudeCodeFoundInAFixedFolder) {
  Fixture fixture;
  const std::string claude = writeScript(fixture.dir, "home/.local/bin/claude", fakeClaude);
  const auto connector = fixture.connector(AgentKind::claudeCode, "/Applications/Lumbra App/lumbra-mcp");
  EXPECT_EQ(connector.status(), AgentConnectionState{state::NotConnected{}});
  EXPECT_EQ(connector.connect(), AgentConnectionState{state::Connected{}});
  EXPECT_EQ(contents(fixture.dir / "home/.local/bin/registered"), "/Applications/Lumbra App/lumbra-mcp");
  EXPECT_EQ(connector.disconnect(), AgentConnectionState{state::NotConnected{}});
  EXPECT_EQ(contents(fixture.dir / "home/.local/bin/calls"),
            "[mcp][get][lumbra]\n"
            "[mcp][get][lumbra]\n"
            "[mcp][add][--scope][user][lumbra][--][/Applications/Lumbra App/lumbra-mcp]\n"
            "[mcp][get][lumbra]\n"
            "[mcp][remove][lumbra]\n"
            "[mcp][get][lumbra]\n");
  // The program runs with its own folder first and the system's last.
  const std::string path = contents(fixture.dir / "home/.local/bin/path");
  EXPECT_EQ(path.substr(0, path.find(':')), fixture.dir / "home/.local/bin");
  EXPECT_TRUE(path.ends_with(":/usr/sbin:/sbin")) << path;
  EXPECT_EQ(fixture.programs().locate("claude"), claude);
}

TEST(AgentPrograms, ReplacesARegistrationOfAnotherProgramWithCodexOnPath) {
  Fixture fixture;
  writeScript(fixture.dir, "bin/codex", fakeCodex);
  fixture.dir.write("bin/registered", "/old/lumbra-mcp");
  const auto connector = fixture.connector(AgentKind::codex, "/opt/tools/lumbra-mcp");
  EXPECT_EQ(connector.status(), AgentConnectionState{state::ConnectedElsewhere{"/old/lumbra-mcp"}});
  EXPECT_EQ(connector.connect(), AgentConnectionState{state::Connected{}});
  EXPECT_EQ(contents(fixture.dir / "bin/calls"),
            "[mcp][get][lumbra][--json]\n"
            "[mcp][get][lumbra][--json]\n"
            "[mcp][remove][lumbra]\n"
            "[mcp][add][lumbra][--][/opt/tools/lumbra-mcp]\n"
            "[mcp][get][lumbra][--json]\n");
  EXPECT_EQ(connector.disconnect(), AgentConnectionState{state::NotConnected{}});
}

// The agent's program gets the caller's environment, marked as a run the
// system makes itself, so that the hooks it fires report no session.
TEST(AgentPrograms, RunsTheProgramWithTheCallersEnvironmentMarkedAsItsOwn) {
  Fixture fixture;
  const std::string claude = writeScript(fixture.dir, "bin/claude", "env > \"$(dirname \"$0\")/environment\"\n");
  const auto ran = fixture.programs().run(claude, {"mcp", "get", "lumbra"});
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->status, 0);
  // Each variable a line, each line after a line feed.
  const std::string environment = "\n" + contents(fixture.dir / "bin/environment");
  EXPECT_NE(environment.find("\nVESSAMIRE_OWN_RUN=1\n"), std::string::npos) << environment;
  EXPECT_NE(environment.find("\nHOME=" + fixture.home + "\n"), std::string::npos) << environment;
  EXPECT_NE(environment.find("\nSHELL=/bin/sh\n"), std::string::npos) << environment;
}

TEST(AgentPrograms, AsksTheLoginShellWhenNoFolderHoldsTheProgram) {
  Fixture fixture;
  const std::string claude = writeScript(fixture.dir, "elsewhere/tools/claude", fakeClaude);
  EXPECT_EQ(fixture.programs().locate("claude"), std::nullopt);
  fixture.dir.write("home/.profile", "echo 'Welcome'\nPATH=\"" + fixture.dir / "elsewhere/tools" + ":$PATH\"\n");
  EXPECT_EQ(fixture.programs().locate("claude"), claude);
  EXPECT_EQ(fixture.programs().locate("codex"), std::nullopt);
  EXPECT_EQ(fixture.connector(AgentKind::claudeCode, "/x/lumbra-mcp").connect(),
            AgentConnectionState{state::Connected{}});
}

TEST(AgentPrograms, SkipsCandidatesThatAreNoProgramsAndNamesTheFailures) {
  Fixture fixture;
  fixture.dir.write("bin/claude", "not executable");
  EXPECT_EQ(fixture.connector(AgentKind::claudeCode, "/x/lumbra-mcp").status(),
            AgentConnectionState{state::NotInstalled{}});

  // A program that never answers: however short its budget, it would
  // outlast any, so the short one only keeps the test quick.
  writeScript(fixture.dir, "home/.local/bin/claude", "exec sleep 30\n");
  auto impatient = fixture.programs();
  impatient.timing.program = 0.2;
  const AgentConnector hanging{*AgentCLI::cli(AgentKind::claudeCode), "/x/lumbra-mcp", fixture.home,
                               impatient.locator(), impatient.runner()};
  EXPECT_EQ(hanging.status(), AgentConnectionState{state::Failed{"claude did not answer in time."}});

  // The programs that do answer have the standard budget, which a busy
  // machine meets as well.
  const auto connector = fixture.connector(AgentKind::claudeCode, "/x/lumbra-mcp");
  writeScript(fixture.dir, "home/.local/bin/claude", "echo '\033[31mError:\033[0m  out of quota' >&2\nexit 4\n");
  EXPECT_EQ(connector.status(), AgentConnectionState{state::Failed{"out of quota"}});
  // A program that exists but cannot be started.
  fixture.dir.write("home/.local/bin/claude", "#!/nonexistent/interpreter\n");
  EXPECT_EQ(connector.status(), AgentConnectionState{state::Failed{"claude could not be started."}});
}

}  // namespace agentProgramsTests
}  // namespace
}  // namespace vessamire
