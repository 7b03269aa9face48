/*
 * Checks how the listeners' places are worked out from an environment, a home and a host system,
 * and how they are listed for display. All three are passed in as arguments, so the variables set
 * on the test machine play no part. Most checks run over tables whose rows carry a name that is
 * printed on failure. Warp's database is a function inside the configuration, and the Linux test
 * calls it before and after writing a file to show that the answer follows the disk.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>

#include "Listeners/ListeningLoop.h"
#include "Listeners/WarpAgentListener.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace configurationTests {

using AgentListeners::Configuration;
using testing::TemporaryDirectory;

// Fills the configuration by position, so the order here must follow the member order of
// `Configuration`. Grok Bot and Warp get fixed places that appear in none of the expected folder
// lists.
Configuration located(std::string claudeCode, std::string codex, std::string openCode, std::string cursor,
                      std::string pi) {
  return Configuration{std::move(claudeCode), std::move(codex), std::move(openCode), std::move(cursor),
                       "/home/me/grok",      [] { return std::optional<std::string>("/home/me/warp.sqlite"); },
                       std::move(pi),        AgentListeners::recentTranscriptWindow,
                       AgentListeners::defaultPollInterval};
}

// OpenCode is listed by the folder of its database, so `/data/opencode.db` gives `/data`. The home
// is matched by whole path components: `/home/me2/sessions` begins with the text `/home/me` but
// keeps its full path. A trailing slash changes nothing, on the home or on a folder: `/home/me/a/`
// becomes `~/a`.
TEST(ListeningConfiguration, ListsTheFileListenersFoldersWithTheHomeAsTilde) {
  const struct {
    const char* name;
    Configuration configuration;
    std::string home;
    // In the order of the parameters of `located`.
    std::vector<std::string> folders;
  } cases[] = {
      {"defaults below the home",
       located("/home/me/.claude/projects", "/home/me/.codex/sessions", "/home/me/.local/share/opencode/opencode.db",
               "/home/me/.cursor/projects", "/home/me/.pi/agent/sessions"),
       "/home/me",
       {"~/.claude/projects", "~/.codex/sessions", "~/.local/share/opencode", "~/.cursor/projects",
        "~/.pi/agent/sessions"}},
      {"roots outside the home keep their full path",
       located("/srv/claude/projects", "/home/me2/sessions", "/data/opencode.db", "/home/me", "/home/me/"),
       "/home/me",
       {"/srv/claude/projects", "/home/me2/sessions", "/data", "~", "~"}},
      {"a home given with a trailing slash",
       located("/home/me/a/", "/home/me/b", "/home/me/c/opencode.db", "/home/me/d", "/e"), "/home/me/",
       {"~/a", "~/b", "~/c", "~/d", "/e"}},
      {"the root as home abbreviates nothing",
       located("/a", "/b", "/c/opencode.db", "/d", "/e"), "/", {"/a", "/b", "/c", "/d", "/e"}},
  };
  for (const auto& test : cases) EXPECT_EQ(test.configuration.folders(test.home), test.folders) << test.name;
}

// On macOS: the Library places below.
TEST(ListeningConfiguration, DefaultsFollowTheAgentsEnvironment) {
  // CODEX_HOME and the other directory variables get the usual subfolder appended, so `/c` gives
  // `/c/projects`, while OPENCODE_DB and PI_CODING_AGENT_SESSION_DIR are taken as they are. The
  // last row sets both pi variables to show that the session directory wins. A tilde in a variable
  // is kept: `~/x` gives `~/x/sessions`.
  const struct {
    const char* name;
    Environment environment;
    std::string claudeCode, codex, openCode, pi;
  } cases[] = {
      {"no variables", {}, "/h/.claude/projects", "/h/.codex/sessions", "/h/.local/share/opencode/opencode.db",
       "/h/.pi/agent/sessions"},
      {"empty variables count as absent",
       {{"CLAUDE_CONFIG_DIR", ""}, {"CODEX_HOME", ""}, {"XDG_DATA_HOME", ""}, {"PI_CODING_AGENT_DIR", ""},
        {"PI_CODING_AGENT_SESSION_DIR", ""}},
       "/h/.claude/projects", "/h/.codex/sessions", "/h/.local/share/opencode/opencode.db", "/h/.pi/agent/sessions"},
      {"moved directories",
       {{"CLAUDE_CONFIG_DIR", "/c"}, {"CODEX_HOME", "~/x"}, {"XDG_DATA_HOME", "/d"}, {"PI_CODING_AGENT_DIR", "/p"}},
       "/c/projects", "~/x/sessions", "/d/opencode/opencode.db", "/p/sessions"},
      {"chosen files", {{"OPENCODE_DB", "/o/my.db"}, {"PI_CODING_AGENT_SESSION_DIR", "/ps"}, {"PI_CODING_AGENT_DIR", "/p"}},
       "/h/.claude/projects", "/h/.codex/sessions", "/o/my.db", "/ps"},
  };
  for (const auto& test : cases) {
    const Configuration configuration = AgentListeners::defaults(test.environment, "/h", platform::HostSystem::macOS);
    EXPECT_EQ(configuration.claudeCodeProjects, test.claudeCode) << test.name;
    EXPECT_EQ(configuration.codexSessions, test.codex) << test.name;
    EXPECT_EQ(configuration.openCodeDatabase, test.openCode) << test.name;
    EXPECT_EQ(configuration.piSessions, test.pi) << test.name;
    // From here on the expectations are the same in every row, because none of the variables in
    // the table moves these places.
    EXPECT_EQ(configuration.cursorProjects, "/h/.cursor/projects") << test.name;
    EXPECT_EQ(configuration.grokBotCache, "/h/Library/Application Support/Grok Bot/sand-client-persistence")
        << test.name;
    // Has to stop the test on failure, since calling an empty `std::function` throws.
    ASSERT_TRUE(configuration.warpDatabase) << test.name;
    EXPECT_EQ(configuration.warpDatabase(),
              "/h/Library/Group Containers/2BBY89MBSN.dev.warp/Library/Application Support/dev.warp.Warp-Stable/"
              "warp.sqlite")
        << test.name;
    // Written as plain numbers instead of the named constants, so a changed default fails here.
    EXPECT_EQ(configuration.recentWindow, 21600) << test.name;
    EXPECT_EQ(configuration.pollInterval, 1) << test.name;
  }
}

// On Linux Warp keeps the same database in its XDG state folder, the
// stable channel's first, the preview channel's when only that one is
// there; Grok Bot, whose Linux place is not known, is not looked for. The
// other agents keep the places they have on macOS.
TEST(ListeningConfiguration, LinuxDefaultsLookForWarpInItsStateFolderAndNotForGrokBot) {
  // The rows with two files show that the order of writing does not matter: the preview channel's
  // is created first and the stable one still wins. When neither is a file, the stable path is the
  // answer, though nothing exists there.
  const struct {
    const char* name;
    // A function, because the home's path is known only once the loop has made the temporary
    // directory.
    std::function<Environment(const std::string& home)> environment;
    // An entry ending in a slash is created as a folder, any other as an empty file.
    std::vector<std::string> written;  // below the home
    std::string warp;                  // below the home
  } cases[] = {
      {"nothing there yet", [](const std::string&) { return Environment{}; }, {},
       ".local/state/warp-terminal/warp.sqlite"},
      {"the stable channel's", [](const std::string&) { return Environment{}; },
       {".local/state/warp-terminal/warp.sqlite"}, ".local/state/warp-terminal/warp.sqlite"},
      {"only the preview channel's", [](const std::string&) { return Environment{}; },
       {".local/state/warp-terminal-preview/warp.sqlite"}, ".local/state/warp-terminal-preview/warp.sqlite"},
      {"both: the stable channel's", [](const std::string&) { return Environment{}; },
       {".local/state/warp-terminal-preview/warp.sqlite", ".local/state/warp-terminal/warp.sqlite"},
       ".local/state/warp-terminal/warp.sqlite"},
      {"a moved state folder",
       [](const std::string& home) { return Environment{{"XDG_STATE_HOME", home + "/state"}}; },
       {"state/warp-terminal-preview/warp.sqlite"}, "state/warp-terminal-preview/warp.sqlite"},
      {"a relative state folder counts as none", [](const std::string&) { return Environment{{"XDG_STATE_HOME", "state"}}; },
       {}, ".local/state/warp-terminal/warp.sqlite"},
      {"a folder named warp.sqlite is no database", [](const std::string&) { return Environment{}; },
       {".local/state/warp-terminal-preview/warp.sqlite/", ".local/state/warp-terminal/warp.sqlite/"},
       ".local/state/warp-terminal/warp.sqlite"},
  };
  for (const auto& test : cases) {
    // A new home for each row, so files written for one row cannot decide the next.
    const TemporaryDirectory home;
    for (const std::string& file : test.written) {
      if (file.ends_with("/")) {
        std::filesystem::create_directories(home / file);
      } else {
        // Empty content is enough, because the choice between the channels does not depend on what
        // the file holds.
        home.write(file, "");
      }
    }
    const Configuration configuration =
        AgentListeners::defaults(test.environment(home.path()), home.path(), platform::HostSystem::gnuLinux);
    ASSERT_TRUE(configuration.warpDatabase) << test.name;
    EXPECT_EQ(configuration.warpDatabase(), home / test.warp) << test.name;
    // An empty path is how the configuration says that an agent has no place.
    EXPECT_EQ(configuration.grokBotCache, "") << test.name;
    EXPECT_EQ(configuration.claudeCodeProjects, home / ".claude/projects") << test.name;
    EXPECT_EQ(configuration.cursorProjects, home / ".cursor/projects") << test.name;
  }
  // Asked at every pass: a Warp installed while the loop runs is found.
  const TemporaryDirectory home;
  // Made while the home is still empty and not made again below. The two calls differ only in the
  // file written between them, so the lookup must happen in the call and not in `defaults`.
  const Configuration configuration = AgentListeners::defaults({}, home.path(), platform::HostSystem::gnuLinux);
  EXPECT_EQ(configuration.warpDatabase(), home / ".local/state/warp-terminal/warp.sqlite");
  home.write(".local/state/warp-terminal-preview/warp.sqlite", "");
  EXPECT_EQ(configuration.warpDatabase(), home / ".local/state/warp-terminal-preview/warp.sqlite");
}

// Covers the list of candidates by itself, without touching the disk: the paths under `/home/u`
// and `/s` need not exist. The stable channel comes first in the array. A trailing slash on
// XDG_STATE_HOME is not doubled, so `/s/` gives `/s/warp-terminal/warp.sqlite`.
TEST(WarpAgentListener, KeepsItsLinuxDatabaseInTheXDGStateFolderOfEachChannel) {
  using Channels = std::array<std::string, 2>;
  EXPECT_EQ(WarpAgentListener::linuxDatabases({}, "/home/u"),
            (Channels{"/home/u/.local/state/warp-terminal/warp.sqlite",
                      "/home/u/.local/state/warp-terminal-preview/warp.sqlite"}));
  EXPECT_EQ(WarpAgentListener::linuxDatabases({{"XDG_STATE_HOME", "/s/"}}, "/home/u"),
            (Channels{"/s/warp-terminal/warp.sqlite", "/s/warp-terminal-preview/warp.sqlite"}));
  // An empty variable gives the same path as an absent one, not a path starting at the root.
  EXPECT_EQ(WarpAgentListener::linuxDatabases({{"XDG_STATE_HOME", ""}}, "/home/u").front(),
            "/home/u/.local/state/warp-terminal/warp.sqlite");
}

}  // namespace configurationTests
}  // namespace
}  // namespace vessamire
