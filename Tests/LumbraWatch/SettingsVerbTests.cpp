// The settings verbs run as users run them: the built lumbra-watch as a
// child process, against real files in a temporary home that HOME,
// CLAUDE_CONFIG_DIR and CODEX_HOME point into, with stand-ins for the
// agents' own programs first on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "AgentProgramFakes.h"
#include "Eventually.h"
#include "FileSystemFixtures.h"
#include "ProgramRun.h"
#include "Scripts.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"
#include "WatchCommand.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace settingsVerbTests {

using testing::contents;
using testing::exists;
using testing::ProgramRun;
using testing::SpawnedProcess;
using testing::TemporaryDirectory;
using testing::writeScript;

// The build's folder as the kernel names it (links resolved), which is how
// lumbra-watch finds the programs beside it.
std::string buildDirectory() {
  const char* build = std::getenv("VESSAMIRE_BUILD_DIR");
  // An unset or empty variable means the current directory. canonical throws when the folder does
  // not exist, and as the constants below call this while the program loads, that would end the
  // run before any test.
  return std::filesystem::canonical(build && *build ? build : ".").string();
}

const std::string hookProgram = buildDirectory() + "/lumbra-hook";
const std::string mcpProgram = buildDirectory() + "/lumbra-mcp";

// The complete text for a wrong command line; the last test compares the same line, indented, with
// the whole usage, so all three places change together.
const std::string hooksUsage = "Usage: lumbra-watch hooks status|install|uninstall claude|codex\n";
const std::string mcpUsage = "Usage: lumbra-watch mcp status|connect|disconnect claude|codex|opencode|cursor|pi\n";

// Printed as one line: the two literals join without a line break. It stands where "Installed."
// stands for Claude Code.
const std::string waitingForReview =
    "Installed, waiting for your review in Codex: open Codex and review the hooks with /hooks. "
    "Until you trust them, Codex skips them.";

// The refusals of a settings file that is not a JSON object (or whose hooks
// no installer wrote), when reading it and when changing it.
std::string notRead(const std::string& file) {
  // Used for the status verb, which just reads the file.
  return file + " is not a JSON object that Lumbra can read. Repair it and try again.\n";
}
// Used for install and uninstall, which would have changed the file; the sentence promises that it
// was left alone, and the tests check that against its bytes.
std::string notEdited(const std::string& file) {
  return file + " is not a JSON object, or its hooks have a shape Lumbra does not edit. It was left as it was.\n";
}

// What one run of lumbra-watch left behind; the status starts at -1, which no expectation below
// uses.
struct Finished {
  int status = -1;
  std::string output;
  std::string error;
};

// A temporary home: the agents' settings in folders of their own, the
// agents' programs (when a test writes them) in "bin".
struct Home {
  // Has to stay the first member: the two paths after it are built from it, and members are
  // initialised in the order of their declaration.
  TemporaryDirectory dir;
  std::string claudeSettings = dir / "claude-config/settings.json";
  std::string codexHooks = dir / "codex/hooks.json";

  std::map<std::string, std::string> environment() const {
    // The home's bin folder comes first on PATH, so a fake claude or codex written there is found
    // before a real one. The slash binds tighter than the plus, so the path is joined first and
    // the system folders are appended to it.
    std::map<std::string, std::string> environment{{"HOME", dir / "home"},
                                                   {"CLAUDE_CONFIG_DIR", dir / "claude-config"},
                                                   {"CODEX_HOME", dir / "codex"},
                                                   {"PATH", dir / "bin" + ":/usr/bin:/bin"},
                                                   {"SHELL", "/bin/sh"},
                                                   {"VESSAMIRE_DATA_DIR", dir / "data"}};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      // Carries the sanitizer settings of the test run over to the child. Unset ones are skipped,
      // as a string cannot be made from a null pointer.
      if (const char* value = std::getenv(name)) environment[name] = value;
    }
    return environment;
  }

  Finished watch(const std::vector<std::string>& arguments) const { return watch(arguments, environment()); }

  // Static, with the environment handed in, for tests that change a variable; the overload above
  // passes the home's own.
  static Finished watch(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& environment) {
    // The first argument is the program's own name by convention; the verb and its words follow
    // it.
    std::vector<std::string> argv = {"lumbra-watch"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramRun run(buildDirectory() + "/lumbra-watch", argv, "", ProgramRun::Options{environment});
    // The exit is awaited before the two outputs are taken, so they hold all that the program
    // wrote.
    const int status = run.wait();
    return {status, run.output(), run.error()};
  }

  // Every name but "claude" gives the Codex file, so callers must pass one of the two names.
  std::string settingsOf(const std::string& agent) const { return agent == "claude" ? claudeSettings : codexHooks; }
};

// Both outputs are compared in full, so a message on the wrong one fails as well. The checks do
// not stop the test: a failed run shows its status, output and error together.
void expectFinished(const Finished& finished, int status, const std::string& output, const std::string& error) {
  EXPECT_EQ(finished.status, status);
  EXPECT_EQ(finished.output, output);
  EXPECT_EQ(finished.error, error);
}

// What the verb prints for the agent's hooks: its file, then one line per kind of hook.
std::string hooksReport(const Home& home, const std::string& agent, const std::string& permission,
                        const std::string& lifecycle) {
  if (agent == "claude") {
    return "Claude Code settings: " + home.claudeSettings + "\nPermission hook: " + permission +
           "\nLifecycle hooks: " + lifecycle + "\n";
  }
  // Codex has no permission line, so what callers pass for it is ignored here.
  return "Codex hooks: " + home.codexHooks + "\nLifecycle hooks: " + lifecycle + "\n";
}

// Every command that runs a lumbra-hook, by event, in the file's order.
std::map<std::string, std::vector<std::string>> hookCommands(const std::string& file) {
  std::map<std::string, std::vector<std::string>> commands;
  // Parsing throws when the file is not JSON, and at() throws when a key is missing, so a badly
  // written file fails the test here instead of giving an empty map.
  const auto settings = nlohmann::json::parse(contents(file));
  for (const auto& [event, entries] : settings.at("hooks").items()) {
    for (const auto& entry : entries) {
      for (const auto& hook : entry.at("hooks")) {
        const std::string command = hook.at("command");
        // Hooks of other programs, such as the guard and notify commands below, are passed over.
        // The match is by name and not by folder, so a leftover from another installation still
        // shows up in the result.
        if (command.find("lumbra-hook") != std::string::npos) commands[event].push_back(command);
      }
    }
  }
  return commands;
}

std::map<std::string, std::vector<std::string>> expectedCommands(const std::string& agent) {
  // Expected without quotes, which holds as long as the build folder's path has no blank in it; a
  // path with one is quoted, as a later test shows.
  const std::string report = hookProgram + " --report " + agent;
  std::map<std::string, std::vector<std::string>> commands;
  // Seven events that both agents share; the eighth differs, a failed tool use for Claude Code and
  // an interrupt for Codex.
  for (const char* event : {"SessionStart", "UserPromptSubmit", "PreToolUse", "PermissionRequest", "PostToolUse",
                            "Stop", "SessionEnd"}) {
    commands[event] = {report};
  }
  commands[agent == "claude" ? "PostToolUseFailure" : "Interrupt"] = {report};
  // The permission hook runs lumbra-hook without arguments, after the lifecycle hook it was installed before.
  if (agent == "claude") commands["PermissionRequest"] = {hookProgram, report};
  return commands;
}

// A user's settings with their own keys, order, spacing (tabs, blank
// lines, no final line feed) and hooks of other programs.
const std::string claudeWithOtherHooks =
    "{\n"
    "    \"model\":\"opus\" ,\n"
    "\t\"permissions\": { \"allow\": [ \"Bash(ls)\" ] },\n"
    "\n"
    "    \"hooks\": {\n"
    "        \"PreToolUse\": [\n"
    "            { \"matcher\": \"Bash\", \"hooks\": [ "
    "{ \"type\": \"command\", \"command\": \"/usr/local/bin/guard\" } ] }\n"
    "        ],\n"
    "        \"PermissionRequest\": [\n"
    "            {\"matcher\":\"*\",\"hooks\":[{\"type\":\"command\",\"command\":\"/opt/other/notify --ask\"}]}\n"
    "        ]\n"
    "    },\n"
    "    \"zeta\": true\n"
    "}";
// Has no hooks key at all, so installing must add it and uninstalling must take the whole key away
// again.
const std::string claudeWithoutHooks = "{\n  \"theme\": \"dark\",\n  \"env\": {\"A\": \"1\"}\n}\n";
// Another program's hook sits on Stop, an event that lumbra-hook uses too, so both have to live in
// one list and just one of them may be removed.
const std::string codexWithOtherHooks =
    "{\n"
    "  \"hooks\": {\n"
    "    \"Stop\": [ { \"hooks\": [ { \"type\": \"command\", \"command\": \"say done\", \"timeout\": 5 } ] } ]\n"
    "  },\n"
    "  \"note\":   \"mine\"\n"
    "}\n";

TEST(HooksVerb, InstallThenUninstallLeavesTheUsersFileByteForByte) {
  struct Case {
    std::string agent;
    std::string original;
  };
  const std::vector<Case> cases = {
      {"claude", claudeWithOtherHooks}, {"claude", claudeWithoutHooks}, {"codex", codexWithOtherHooks}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.agent + ": " + each.original);
    // A new home for each case, so neither a backup nor a settings file of the case before can
    // satisfy a check.
    const Home home;
    const std::string file = home.settingsOf(each.agent);
    // The temporary directory is handed a path relative to itself, so the full settings path is
    // turned back into one.
    home.dir.write(std::filesystem::relative(file, home.dir.path()).string(), each.original);
    const std::string backup = file + ".lumbra-backup";

    // The other programs' hooks, one of them on PermissionRequest, must not be taken for an
    // installation.
    expectFinished(home.watch({"hooks", "status", each.agent}), 0,
                   hooksReport(home, each.agent, "Not installed.", "Not installed."), "");

    // After an installation Claude Code is reported as installed at once, while Codex still waits
    // for its own review.
    const std::string installedLifecycle = each.agent == "claude" ? "Installed." : waitingForReview;
    expectFinished(home.watch({"hooks", "install", each.agent}), 0,
                   hooksReport(home, each.agent, "Installed.", installedLifecycle), "");
    // Shows that lumbra-hook's commands are complete; whether the other programs' hooks survived
    // is left to the byte comparison after uninstalling.
    EXPECT_EQ(hookCommands(file), expectedCommands(each.agent));
    EXPECT_EQ(contents(backup), each.original);
    // A second process reads what the first one wrote, so the report must come from the file and
    // not from what install had in mind.
    expectFinished(home.watch({"hooks", "status", each.agent}), 0,
                   hooksReport(home, each.agent, "Installed.", installedLifecycle), "");

    expectFinished(home.watch({"hooks", "uninstall", each.agent}), 0,
                   hooksReport(home, each.agent, "Not installed.", "Not installed."), "");
    // Comparing bytes rather than parsed JSON is the point: rewriting the file through a JSON
    // library would keep the values but lose the user's tabs, blank lines and missing final line
    // feed.
    EXPECT_EQ(contents(file), each.original);
    // The backup keeps the user's own file, not the one with our hooks.
    EXPECT_EQ(contents(backup), each.original);
  }
}

TEST(HooksVerb, InstallOnAMissingFileCreatesItWithoutABackup) {
  for (const std::string agent : {"claude", "codex"}) {
    SCOPED_TRACE(agent);
    const Home home;
    const std::string file = home.settingsOf(agent);
    const std::string installedLifecycle = agent == "claude" ? "Installed." : waitingForReview;
    expectFinished(home.watch({"hooks", "install", agent}), 0,
                   hooksReport(home, agent, "Installed.", installedLifecycle), "");
    EXPECT_EQ(hookCommands(file), expectedCommands(agent));
    // There was no file of the user's to keep, so there is no backup either.
    EXPECT_FALSE(exists(file + ".lumbra-backup"));
    // Installing again changes nothing.
    const std::string installed = contents(file);
    expectFinished(home.watch({"hooks", "install", agent}), 0,
                   hooksReport(home, agent, "Installed.", installedLifecycle), "");
    // Equal bytes mean that no second set of hooks was added and that the file was not laid out
    // anew.
    EXPECT_EQ(contents(file), installed);
    // Checked again because the file exists by now: its content is the installer's own, and a
    // second install must not save that as the user's.
    EXPECT_FALSE(exists(file + ".lumbra-backup"));
  }
}

TEST(HooksVerb, RefusesASettingsFileThatIsNotJsonAndLeavesItAlone) {
  for (const std::string agent : {"claude", "codex"}) {
    for (const std::string action : {"status", "install", "uninstall"}) {
      SCOPED_TRACE(agent + " " + action);
      const Home home;
      const std::string file = home.settingsOf(agent);
      // Cut off inside a list, as a half-written file would be.
      const std::string broken = "{\n  \"hooks\": {\n    \"Stop\": [\n";
      home.dir.write(std::filesystem::relative(file, home.dir.path()).string(), broken);
      // All three verbs fail with 1. The sentence depends on whether the verb wanted to read the
      // file or to change it.
      expectFinished(home.watch({"hooks", action, agent}), 1, "", action == "status" ? notRead(file) : notEdited(file));
      EXPECT_EQ(contents(file), broken);
      // With nothing changed, no backup may appear either.
      EXPECT_FALSE(exists(file + ".lumbra-backup"));
    }
  }
}

TEST(HooksVerb, RefusesHooksOfAShapeItDoesNotEdit) {
  const Home home;
  // Valid JSON, but Stop holds an object where the other files hold a list. The lumbra-hook
  // command inside it does not make it acceptable.
  const std::string odd = "{\"hooks\": {\"Stop\": {\"command\": \"/opt/x/lumbra-hook --report claude\"}}}\n";
  home.dir.write("claude-config/settings.json", odd);
  expectFinished(home.watch({"hooks", "install", "claude"}), 1, "", notEdited(home.claudeSettings));
  EXPECT_EQ(contents(home.claudeSettings), odd);
}

// Codex runs our hooks only once its own review (/hooks) trusts them; the
// marks it leaves in config.toml beside hooks.json decide what the verb says.
TEST(HooksVerb, CodexSaysWhetherItsOwnReviewTrustsTheHooks) {
  const Home home;
  // Codex has no config.toml yet, so there are no marks of a review and the hooks count as
  // waiting.
  expectFinished(home.watch({"hooks", "install", "codex"}), 0, hooksReport(home, "codex", "", waitingForReview), "");

  const auto marks = [&](const std::string& turnedOff) {
    std::string toml = "model = \"o4\"\n";
    // Eight labels, one for each event that the installation writes for Codex. Each gets its own
    // table, whose key starts with the full path of hooks.json.
    for (const std::string label : {"session_start", "user_prompt_submit", "pre_tool_use", "permission_request",
                                    "post_tool_use", "stop", "session_end", "interrupt"}) {
      toml += "\n[hooks.state.\"" + home.codexHooks + ":" + label + ":0:0\"]\ntrusted_hash = \"sha256:" + label +
              "\"\n";
      // Adds the line to the table just begun, so it turns off that one hook while its mark stays.
      if (label == turnedOff) toml += "enabled = false\n";
    }
    return toml;
  };
  home.dir.write("codex/config.toml", marks(""));
  expectFinished(home.watch({"hooks", "status", "codex"}), 0,
                 hooksReport(home, "codex", "", "Installed and trusted in Codex."), "");

  // One hook turned off is enough: the other seven are still marked, yet the verb goes back to
  // asking for a review.
  home.dir.write("codex/config.toml", marks("stop"));
  expectFinished(home.watch({"hooks", "status", "codex"}), 0, hooksReport(home, "codex", "", waitingForReview), "");

  // An unreadable config.toml counts as no trust and not as a failure: the status is still 0,
  // because the hooks file itself could be read.
  home.dir.write("codex/config.toml", "this is [not toml\n");
  expectFinished(home.watch({"hooks", "status", "codex"}), 0, hooksReport(home, "codex", "", waitingForReview), "");
}

TEST(HooksVerb, NamesAPermissionHookOfAnotherLumbraHookAndReplacesIt) {
  const Home home;
  // The path contains a blank and is therefore quoted inside the command; the report below names
  // it without the quotes.
  home.dir.write("claude-config/settings.json",
                 R"({"hooks": {"PermissionRequest": [{"matcher": "*", "hooks": [{"type": "command", )"
                 R"("command": "'/opt/old lumbra/lumbra-hook'", "timeout": 86400}]}]}})");
  // A lumbra-hook in another folder counts as installed, but its path is named so that the user
  // can see it is not the one beside this program. It reports no events, so the lifecycle hooks
  // are still missing.
  expectFinished(home.watch({"hooks", "status", "claude"}), 0,
                 hooksReport(home, "claude", "Installed, running /opt/old lumbra/lumbra-hook.", "Not installed."), "");
  expectFinished(home.watch({"hooks", "install", "claude"}), 0,
                 hooksReport(home, "claude", "Installed.", "Installed."), "");
  // The old command would show up in this map, since it contains the name lumbra-hook. Equality
  // thus means that it was replaced and not joined by a second one.
  EXPECT_EQ(hookCommands(home.claudeSettings), expectedCommands("claude"));
}

TEST(HooksVerb, FindsTheSettingsThroughTheEnvironmentItIsGiven) {
  const Home home;
  // With neither folder variable to go by, the settings are looked for in .claude and .codex under
  // HOME.
  auto environment = home.environment();
  environment.erase("CLAUDE_CONFIG_DIR");
  environment["CODEX_HOME"] = "";
  // The slash at the end must not show up twice in the printed paths.
  environment["HOME"] = home.dir / "home/";
  expectFinished(Home::watch({"hooks", "status", "claude"}, environment), 0,
                 "Claude Code settings: " + home.dir / "home/.claude/settings.json" +
                     "\nPermission hook: Not installed.\nLifecycle hooks: Not installed.\n",
                 "");
  expectFinished(Home::watch({"hooks", "install", "codex"}, environment), 0,
                 "Codex hooks: " + home.dir / "home/.codex/hooks.json" + "\nLifecycle hooks: " + waitingForReview +
                     "\n",
                 "");
  // The report alone could name a file that was not written, so the file at the fallback path is
  // read as well.
  EXPECT_EQ(hookCommands(home.dir / "home/.codex/hooks.json"), expectedCommands("codex"));
}

// The hooks and the registration name the programs in lumbra-watch's own
// folder, wherever it was installed; without them it installs nothing.
TEST(SettingsVerbs, UseTheProgramsBesideTheirOwnExecutable) {
  const Home home;
  // The fake is there from the start, so the refusal to connect below cannot come from a missing
  // claude.
  writeScript(home.dir, "bin/claude", testing::fakeClaude);
  // The blank in the folder name is deliberate: it makes the hook commands need quotes.
  const std::string folder = home.dir / "opt/lumbra tools";
  // Copied alone at first, so that neither of its two neighbours is there to be found.
  testing::copyExecutable(buildDirectory() + "/lumbra-watch", folder + "/lumbra-watch");
  // Does what Home::watch does, but with the copied program. The first argument stays the bare
  // name, so the folder has to be found from the running executable and not from that argument.
  const auto watchThere = [&](const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"lumbra-watch"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramRun run(folder + "/lumbra-watch", argv, "", ProgramRun::Options{home.environment()});
    const int status = run.wait();
    return Finished{status, run.output(), run.error()};
  };

  expectFinished(watchThere({"hooks", "install", "claude"}), 1, "",
                 "lumbra-hook was not found beside lumbra-watch (" + folder +
                     "/lumbra-hook), so the hooks were not installed.\n");
  // The neighbour is looked for before anything is written, so not even an empty settings file
  // appears.
  EXPECT_FALSE(exists(home.claudeSettings));
  expectFinished(watchThere({"mcp", "connect", "claude"}), 1, "",
                 "lumbra-mcp was not found beside lumbra-watch (" + folder +
                     "/lumbra-mcp), so it was not registered.\n");
  // The fake notes each call in this file. Its absence means that claude was not run at all, not
  // even to ask for the present registration.
  EXPECT_FALSE(exists(home.dir / "bin/calls"));

  // The neighbours come from the build now, and the same two commands that were refused go
  // through.
  testing::copyExecutable(hookProgram, folder + "/lumbra-hook");
  testing::copyExecutable(mcpProgram, folder + "/lumbra-mcp");
  expectFinished(watchThere({"hooks", "install", "claude"}), 0, hooksReport(home, "claude", "Installed.", "Installed."),
                 "");
  const auto commands = hookCommands(home.claudeSettings);
  // A path with a space is single-quoted in the commands.
  EXPECT_EQ(commands.at("PermissionRequest"),
            (std::vector<std::string>{"'" + folder + "/lumbra-hook'", "'" + folder + "/lumbra-hook' --report claude"}));
  // The lumbra-watch of the build sees a permission hook of another lumbra-hook.
  expectFinished(home.watch({"hooks", "status", "claude"}), 0,
                 hooksReport(home, "claude", "Installed, running " + folder + "/lumbra-hook.", "Installed."), "");

  expectFinished(watchThere({"mcp", "connect", "claude"}), 0, "Connected.\n", "");
  // Unlike in the hook commands there are no quotes here: the path goes to claude as one argument
  // of its own, not as text for a shell.
  EXPECT_EQ(contents(home.dir / "bin/registered"), folder + "/lumbra-mcp");
  // Two installations see each other's registration as another program, since they compare it with
  // the lumbra-mcp in their own folder.
  expectFinished(home.watch({"mcp", "status", "claude"}), 0,
                 "Connected to another program: " + folder + "/lumbra-mcp.\n", "");
}

TEST(McpVerb, ConnectsAndDisconnectsClaudeCodeThroughItsOwnProgram) {
  const Home home;
  writeScript(home.dir, "bin/claude", testing::fakeClaude);
  expectFinished(home.watch({"mcp", "status", "claude"}), 0, "Not connected.\n", "");
  expectFinished(home.watch({"mcp", "connect", "claude"}), 0, "Connected.\n", "");
  // Holds the program that the fake was told to register, so this checks the path and not just the
  // word "Connected".
  EXPECT_EQ(contents(home.dir / "bin/registered"), mcpProgram);
  expectFinished(home.watch({"mcp", "status", "claude"}), 0, "Connected.\n", "");
  // Already connected to the right program: this call asks once and adds nothing.
  expectFinished(home.watch({"mcp", "connect", "claude"}), 0, "Connected.\n", "");
  expectFinished(home.watch({"mcp", "disconnect", "claude"}), 0, "Not connected.\n", "");
  // Nothing is left to remove, and still it succeeds, because what counts is the answer to the
  // question asked afterwards.
  expectFinished(home.watch({"mcp", "disconnect", "claude"}), 0, "Not connected.\n", "");
  // Each argument stands in its own brackets, so a wrongly split or joined one would show. By
  // verb: status asks once; the first connect asks, adds and asks again; the next status and the
  // repeated connect ask once each; both disconnects remove and then ask. That makes ten calls for
  // six runs.
  EXPECT_EQ(contents(home.dir / "bin/calls"),
            "[mcp][get][lumbra]\n"
            "[mcp][get][lumbra]\n"
            "[mcp][add][--scope][user][lumbra][--][" + mcpProgram + "]\n"
            "[mcp][get][lumbra]\n"
            "[mcp][get][lumbra]\n"
            "[mcp][get][lumbra]\n"
            "[mcp][remove][lumbra]\n"
            "[mcp][get][lumbra]\n"
            "[mcp][remove][lumbra]\n"
            "[mcp][get][lumbra]\n");
}

TEST(McpVerb, ReplacesACodexRegistrationOfAnotherProgram) {
  const Home home;
  writeScript(home.dir, "bin/codex", testing::fakeCodex);
  // Puts a registration in place before the first run, as if another installation had connected
  // earlier.
  home.dir.write("bin/registered", "/old/lumbra-mcp");
  expectFinished(home.watch({"mcp", "status", "codex"}), 0, "Connected to another program: /old/lumbra-mcp.\n", "");
  expectFinished(home.watch({"mcp", "connect", "codex"}), 0, "Connected.\n", "");
  // The first line belongs to status. Connect then asks, removes the old entry before it adds the
  // new one, and asks again, so that its "Connected." rests on what Codex says and not on the add
  // having run.
  EXPECT_EQ(contents(home.dir / "bin/calls"),
            "[mcp][get][lumbra][--json]\n"
            "[mcp][get][lumbra][--json]\n"
            "[mcp][remove][lumbra]\n"
            "[mcp][add][lumbra][--][" + mcpProgram + "]\n"
            "[mcp][get][lumbra][--json]\n");
  EXPECT_EQ(contents(home.dir / "bin/registered"), mcpProgram);
}

TEST(McpVerb, RefusesWithTheReasonTheAgentGives) {
  const Home home;
  // No claude anywhere: not on PATH, not in the home's folders, not known to the login shell.
  expectFinished(home.watch({"mcp", "status", "claude"}), 0, "claude was not found.\n", "");
  expectFinished(home.watch({"mcp", "connect", "claude"}), 1, "", "claude was not found.\n");
  expectFinished(home.watch({"mcp", "disconnect", "claude"}), 1, "", "claude was not found.\n");

  // The agent's message is tidied before it is passed on: the colours, the "Error:" in front and
  // the double blank are gone from the sentence expected below. Its own exit status 2 is not
  // passed on either; the verb ends with 1.
  writeScript(home.dir, "bin/claude", "echo '\033[31mError:\033[0m  the config is locked' >&2\nexit 2\n");
  for (const std::string action : {"status", "connect", "disconnect"}) {
    SCOPED_TRACE(action);
    // Here status fails too: claude was found but could not say whether it is connected, which is
    // different from not being there.
    expectFinished(home.watch({"mcp", action, "claude"}), 1, "", "the config is locked\n");
  }

  // A registration the agent does not confirm is no connection.
  writeScript(home.dir, "bin/codex",
              "case \"$2\" in\n"
              "  get) echo '{\"transport\":{\"command\":\"/elsewhere/lumbra-mcp\"}}' ;;\n"
              "esac\n");
  // This codex answers every get with the same foreign path and does nothing for remove and add,
  // yet exits without an error. The add thus seems to work, and the question afterwards alone
  // shows that it did not take effect.
  expectFinished(home.watch({"mcp", "connect", "codex"}), 1, "",
                 "Connected to another program: /elsewhere/lumbra-mcp.\n");
}

// OpenCode, Cursor and pi cannot be changed from here: the verb shows what
// the app's Settings shows them and refuses to connect or disconnect.
TEST(McpVerb, ShowsWhatToDoByHandForAgentsItCannotChange) {
  // No agent program is written into this home: the three texts come without one.
  const Home home;
  const std::map<std::string, std::string> shown = {
      {"opencode", "Add to ~/.config/opencode/opencode.json:\n"
                   "{ \"mcp\": { \"lumbra\": { \"type\": \"local\", \"command\": [\"" + mcpProgram + "\"] } } }\n"},
      {"cursor", "Add to ~/.cursor/mcp.json:\n"
                 "{ \"mcpServers\": { \"lumbra\": { \"type\": \"stdio\", \"command\": \"" + mcpProgram + "\" } } }\n"},
      {"pi", "Not available:\npi has no built-in MCP support, so Lumbra's room tools are not offered in pi.\n"},
  };
  // One text serves all three verbs. Status prints it as its output and succeeds; connect and
  // disconnect give it as the reason for failing, so a script can tell that nothing was changed.
  for (const auto& [agent, text] : shown) {
    SCOPED_TRACE(agent);
    expectFinished(home.watch({"mcp", "status", agent}), 0, text, "");
    expectFinished(home.watch({"mcp", "connect", agent}), 1, "", text);
    expectFinished(home.watch({"mcp", "disconnect", agent}), 1, "", text);
  }
}

TEST(SettingsVerbs, AWrongCommandLineGivesTheVerbsUsage) {
  const Home home;
  // Each row is wrong in one way: words missing, an agent without hooks here, an unknown action, a
  // capital letter, one word too many. pi and cursor are names that the mcp verb does take, so the
  // two lists of agents must be kept apart.
  const std::vector<std::vector<std::string>> hooks = {
      {"hooks"},
      {"hooks", "status"},
      {"hooks", "install", "pi"},
      {"hooks", "status", "cursor"},
      {"hooks", "remove", "claude"},
      {"hooks", "status", "Claude"},
      {"hooks", "status", "claude", "codex"},
  };
  for (const auto& arguments : hooks) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    // A wrong command line ends with 64, so it can be told from a refusal or failure of the verb,
    // which ends with 1.
    expectFinished(home.watch(arguments), 64, "", hooksUsage);
  }
  // The agent has to be named as in the usage line: "claudeCode" is refused where "claude" is
  // taken, and an extra option is refused rather than ignored.
  const std::vector<std::vector<std::string>> mcp = {
      {"mcp"},
      {"mcp", "connect"},
      {"mcp", "link", "claude"},
      {"mcp", "status", "warp"},
      {"mcp", "status", "grok"},
      {"mcp", "status", "claudeCode"},
      {"mcp", "connect", "codex", "--force"},
  };
  for (const auto& arguments : mcp) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    expectFinished(home.watch(arguments), 64, "", mcpUsage);
  }
  // Two of the rows contain a valid verb, action and agent before the extra word; had that word
  // been ignored, a file or a folder could have appeared here.
  EXPECT_FALSE(exists(home.claudeSettings));
  EXPECT_FALSE(exists(home.dir / "codex"));
}

TEST(SettingsVerbs, WorkWhileAWatchRuns) {
  const Home home;
  writeScript(home.dir, "bin/codex", testing::fakeCodex);
  // A real watcher in the same home, with the same data folder as the verbs that run beside it.
  SpawnedProcess watcher(buildDirectory() + "/lumbra-watch", {"lumbra-watch", "--json", "--no-notify"},
                         SpawnedProcess::Options{home.environment()});
  // The pid file shows that the watcher has got as far as claiming the data folder. Without this
  // wait the verbs could finish before it was up, and the test would show nothing.
  ASSERT_TRUE(testing::eventually([&] { return exists(home.dir / "data/lumbra-watch.pid"); }));

  // Run to their end while the watcher holds its pid file, so they must not be turned away as a
  // second watcher would be.
  expectFinished(home.watch({"hooks", "install", "claude"}), 0, hooksReport(home, "claude", "Installed.", "Installed."),
                 "");
  expectFinished(home.watch({"mcp", "connect", "codex"}), 0, "Connected.\n", "");
  // The verbs must also leave the watcher itself alone: it neither ended nor was replaced.
  EXPECT_TRUE(testing::isRunning(watcher.pid()));
}

TEST(SettingsVerbs, TheWholeUsageListsTheirLinesUnderItsOwn) {
  // Called directly in the test's own process, unlike the verbs above, so no child runs here.
  const std::string usage = watch::usageText();
  // The line break and seven blanks put the verb under the first command, as "Usage: " is seven
  // characters long. Searching for the line with both its breaks rules out a match inside a longer
  // line.
  EXPECT_NE(usage.find("\n       lumbra-watch hooks status|install|uninstall claude|codex\n"), std::string::npos)
      << usage;
  EXPECT_NE(usage.find("\n       lumbra-watch mcp status|connect|disconnect claude|codex|opencode|cursor|pi\n"),
            std::string::npos)
      << usage;
}

}  // namespace settingsVerbTests
}  // namespace
}  // namespace vessamire
