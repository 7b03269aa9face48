/*
 * Installs a report command into an agent's JSON hooks file, asks for its state and removes it
 * again, using real files in temporary directories. install and uninstall say whether they wrote,
 * or give a failure. For Codex a second file matters: config.toml must hold a mark for each of our
 * hooks, and marks written before the hooks file don't count. The review helper writes that config
 * and sets both times, so it has to run after install, and a later write to the hooks file makes
 * its marks stale.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Agents/ClaudeHookSettings.h"
#include "Agents/CodexHookReview.h"
#include "Agents/LifecycleHookSettings.h"
#include "ClaudeSettingsFailures.h"
#include "FileSystemFixtures.h"
#include "Platform/Files.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace lifecycleHookSettingsTests {

using testing::TemporaryDirectory;
using Change = ClaudeSettingsFile::Change;

const std::string hook = "/opt/lumbra/lumbra-hook";

using testing::exists;
using testing::contents;
using testing::isUnreadable;
using testing::setModificationTime;
using State = LifecycleHookSettings::State;

// Builds an entry as install writes it: compact, with names in alphabetical order. The word is the
// agent's name as it stands after --report.
std::string entry(const std::string& word) {
  return R"({"hooks":[{"command":"/opt/lumbra/lumbra-hook --report )" + word + R"(","timeout":2,"type":"command"}]})";
}

TEST(LifecycleHookSettings, NamesTheAgentsTheirFilesAndTheirEvents) {
  EXPECT_EQ(LifecycleHookSettings::agents, (std::array<AgentKind, 2>{AgentKind::claudeCode, AgentKind::codex}));
  // Both variables are set at once to show that each agent takes its own. Further down, an empty
  // CODEX_HOME counts as unset and falls back to the home directory.
  const Environment environment = {{"CODEX_HOME", "/codex"}, {"CLAUDE_CONFIG_DIR", "/claude"}};
  EXPECT_EQ(LifecycleHookSettings::user(AgentKind::claudeCode, environment, "/home/u").file(), "/claude/settings.json");
  EXPECT_EQ(LifecycleHookSettings::user(AgentKind::claudeCode, {}, "/home/u").file(), "/home/u/.claude/settings.json");
  EXPECT_EQ(LifecycleHookSettings::user(AgentKind::codex, environment, "/home/u").file(), "/codex/hooks.json");
  EXPECT_EQ(LifecycleHookSettings::user(AgentKind::codex, {{"CODEX_HOME", ""}}, "/home/u").file(), "/home/u/.codex/hooks.json");
  // The path with a space is put in single quotes so that it stays one word for a shell; a plain
  // path is left bare.
  EXPECT_EQ(LifecycleHookSettings::command(AgentKind::codex, "/a b/lumbra-hook"), "'/a b/lumbra-hook' --report codex");
  EXPECT_EQ(LifecycleHookSettings::command(AgentKind::claudeCode, hook), "/opt/lumbra/lumbra-hook --report claude");
}

TEST(LifecycleHookSettings, CreatesAMissingCodexFileWithItsDirectoryAndEightEvents) {
  TemporaryDirectory dir;
  // Neither home nor .codex exists yet, so install has to create the directories as well as the
  // file. Before that, isInstalled answers false for the missing file and doesn't fail.
  const auto codex = LifecycleHookSettings::user(AgentKind::codex, {}, dir / "home");
  EXPECT_EQ(codex.agent(), AgentKind::codex);
  EXPECT_FALSE(*codex.isInstalled());
  ASSERT_EQ(*codex.install(hook), Change::written);
  std::string expected = "{\n  \"hooks\": {\n";
  const char* events[] = {"SessionStart", "UserPromptSubmit", "PreToolUse", "PermissionRequest",
                          "PostToolUse",  "Stop",             "SessionEnd", "Interrupt"};
  for (const char* event : events) {
    // Comparing pointers works here because event was copied out of this same array; only the
    // eighth entry goes without a comma.
    expected += std::string("    \"") + event + "\": [" + entry("codex") + "]" + (event == events[7] ? "\n" : ",\n");
  }
  expected += "  }\n}\n";
  EXPECT_EQ(contents(dir / "home/.codex/hooks.json"), expected);
  EXPECT_TRUE(*codex.isInstalled());
  // Reinstalling the same path writes nothing.
  EXPECT_EQ(*codex.install(hook), Change::unchanged);
  // Removing our entries empties the event lists, and then hooks itself, but the file stays as an
  // empty object.
  ASSERT_EQ(*codex.uninstall(), Change::written);
  EXPECT_EQ(contents(codex.file()), "{}\n");
  EXPECT_FALSE(*codex.isInstalled());
}

TEST(LifecycleHookSettings, EachInstallerRemovesOnlyItsOwnEntryBesideThePermissionHook) {
  TemporaryDirectory dir;
  const std::string original = "{\n  \"model\": \"opus\"\n}\n";
  const std::string path = dir.write("settings.json", original);
  ClaudeHookSettings permission(path);
  LifecycleHookSettings lifecycle(path, AgentKind::claudeCode);
  ASSERT_EQ(*permission.install(hook), Change::written);
  const std::string withPermission = contents(path);
  ASSERT_EQ(*lifecycle.install(hook), Change::written);
  EXPECT_TRUE(*lifecycle.isInstalled());

  const auto parsed = nlohmann::json::parse(contents(path));
  const auto& hooks = parsed["hooks"];
  // Both installers use PermissionRequest: the permission entry is at 0 and ours is appended at 1.
  // Claude Code's eight events include PostToolUseFailure and leave out Interrupt.
  ASSERT_EQ(hooks["PermissionRequest"].size(), 2u);
  EXPECT_EQ(hooks["PermissionRequest"][1]["hooks"][0]["command"], "/opt/lumbra/lumbra-hook --report claude");
  EXPECT_TRUE(hooks.contains("PostToolUseFailure"));
  EXPECT_FALSE(hooks.contains("Interrupt"));
  EXPECT_EQ(hooks.size(), 8u);
  // The report hook is not the permission hook: its command has an argument.
  EXPECT_EQ(*permission.state(), ClaudeHookSettings::State{ClaudeHookSettings::Installed{hook}});

  ASSERT_EQ(*lifecycle.uninstall(), Change::written);
  EXPECT_EQ(contents(path), withPermission);
  // The second round removes in the other order, so our entry moves from position 1 to 0 in
  // PermissionRequest and must still be found. The last uninstall then has to give back the
  // original bytes.
  ASSERT_EQ(*lifecycle.install(hook), Change::written);
  ASSERT_EQ(*permission.uninstall(), Change::written);
  EXPECT_TRUE(*lifecycle.isInstalled());
  ASSERT_EQ(*lifecycle.uninstall(), Change::written);
  EXPECT_EQ(contents(path), original);
}

TEST(LifecycleHookSettings, AnotherAgentsReportHookIsNotOurs) {
  TemporaryDirectory dir;
  LifecycleHookSettings codex(dir / "hooks.json", AgentKind::codex);
  ASSERT_EQ(*codex.install(hook), Change::written);
  const std::string installed = contents(codex.file());
  // Looks at the same file as the Codex object. The word after --report decides whose entry it is,
  // so this one finds nothing of its own and writes nothing.
  LifecycleHookSettings claude(codex.file(), AgentKind::claudeCode);
  EXPECT_FALSE(*claude.isInstalled());
  EXPECT_EQ(*claude.uninstall(), Change::unchanged);
  EXPECT_EQ(contents(codex.file()), installed);
}

TEST(LifecycleHookSettings, UninstallKeepsOthersEntriesAndDropsWhatBecomesEmpty) {
  TemporaryDirectory dir;
  // Notification is empty before install and stays so; only lists emptied by our own removal are
  // dropped. Stop keeps the other program's entry.
  const std::string original = R"({
  "hooks": {
    "Stop": [{"hooks": [{"type": "command", "command": "say done"}]}],
    "Notification": []
  }
}
)";
  LifecycleHookSettings settings(dir.write("settings.json", original), AgentKind::claudeCode);
  ASSERT_EQ(*settings.install(hook), Change::written);
  ASSERT_EQ(*settings.uninstall(), Change::written);
  EXPECT_EQ(contents(settings.file()), original);

  // Here hooks didn't exist at all, so it goes away whole, and no final newline is added to a file
  // that had none.
  LifecycleHookSettings alone(dir.write("alone.json", "{\"a\": 1}"), AgentKind::claudeCode);
  ASSERT_EQ(*alone.install(hook), Change::written);
  ASSERT_EQ(*alone.uninstall(), Change::written);
  EXPECT_EQ(contents(alone.file()), "{\"a\": 1}");
}

TEST(LifecycleHookSettings, IsNotInstalledOnceTheUserDeletedOneEvent) {
  TemporaryDirectory dir;
  LifecycleHookSettings settings(dir / "settings.json", AgentKind::claudeCode);
  ASSERT_EQ(*settings.install(hook), Change::written);
  auto parsed = nlohmann::json::parse(contents(settings.file()));
  // One missing event is enough for false: installed means that our command stands under every
  // event of the agent.
  parsed["hooks"].erase("Stop");
  dir.write("settings.json", parsed.dump());
  EXPECT_FALSE(*settings.isInstalled());
  // Shapes that do not match are passed over, never refused.
  parsed["hooks"]["Stop"] = {"text", {{"hooks", 1}}, {{"hooks", {2, nlohmann::json{{"command", hook + " --report claude"}}}}}};
  // The new Stop list ends in an entry with our command but no type or timeout. The command alone
  // makes it count, and the odd elements before it don't stop the search.
  dir.write("settings.json", parsed.dump());
  EXPECT_TRUE(*settings.isInstalled());
}

TEST(LifecycleHookSettings, RefusesOtherAgentsAndPathsBeforeTouchingTheFile) {
  TemporaryDirectory dir;
  const std::string original = "{\"a\": 1}";
  const std::string path = dir.write("settings.json", original);
  struct Case {
    AgentKind agent;
    std::string helperPath;
  };
  // The first two agents are outside the supported pair. The paths then fail for being relative,
  // for ending in a name other than lumbra-hook and for being empty.
  const std::vector<Case> cases = {
      {AgentKind::openCode, hook}, {AgentKind::pi, hook}, {AgentKind::claudeCode, "opt/lumbra-hook"},
      {AgentKind::codex, "/opt/lumbra/lumbra"}, {AgentKind::codex, ""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.helperPath);
    const auto done = LifecycleHookSettings(path, each.agent).install(each.helperPath);
    ASSERT_FALSE(done.hasValue());
    EXPECT_TRUE(isUnreadable(done.error()));
  }
  EXPECT_EQ(contents(path), original);
  EXPECT_FALSE(exists(path + ".lumbra-backup"));
}

TEST(LifecycleHookSettings, ShapesItMustChangeAreRefusedAndTheFileStays) {
  TemporaryDirectory dir;
  // In the second text just one event has the wrong shape, yet the whole install is refused, so
  // the other events aren't added on their own.
  for (const std::string text : {R"({"hooks": 1})", R"({"hooks": {"Stop": {"hooks": []}}})", "[]"}) {
    SCOPED_TRACE(text);
    LifecycleHookSettings settings(dir.write("hooks.json", text), AgentKind::codex);
    // Both calls run, install first, before either result is checked, because the braces build the
    // list before the loop starts.
    for (const auto& done : {settings.install(hook), settings.uninstall()}) {
      ASSERT_FALSE(done.hasValue());
      EXPECT_TRUE(isUnreadable(done.error()));
    }
    EXPECT_EQ(contents(settings.file()), text);
  }
}

TEST(LifecycleHookSettings, EntriesOfAShapeWeNeverWroteArePassedOverWhenRemoving) {
  TemporaryDirectory dir;
  // None of these holds a command in a list of hooks: a string, two objects without hooks, one
  // whose hooks is an object, and one whose list has no objects. Our entry is added after them and
  // taken out again, and the text must match to the byte.
  const std::string odd = R"("echo", {}, {"matcher": "x"}, {"hooks": {"command": "x"}}, {"hooks": [1, "two"]})";
  LifecycleHookSettings settings(dir.write("hooks.json", R"({"hooks": {"Stop": [)" + odd + "]}}"), AgentKind::codex);
  ASSERT_EQ(*settings.install(hook), Change::written);
  EXPECT_TRUE(*settings.isInstalled());
  ASSERT_EQ(*settings.uninstall(), Change::written);
  EXPECT_EQ(contents(settings.file()), R"({"hooks": {"Stop": [)" + odd + "]}}");
}

// The order matters: tests below reach Stop as index 5 of the keys made from this list.
const char* const codexEvents[] = {"SessionStart", "UserPromptSubmit", "PreToolUse", "PermissionRequest",
                                   "PostToolUse",  "Stop",             "SessionEnd", "Interrupt"};

// Codex's key for the first hook of the first entry of each event.
std::vector<std::string> firstPositions(const std::string& hooksFile) {
  std::vector<std::string> keys;
  // Position 0:0 is right while our hook is the first of its event; tests with another program's
  // hook in front replace the Stop key.
  for (const char* event : codexEvents) keys.push_back(CodexHookReview::key(hooksFile, event, 0, 0));
  return keys;
}

// What Codex leaves in config.toml once the user trusted `keys` in /hooks.
// The config is written after the hooks file, as a review is.
void review(const LifecycleHookSettings& codex, const std::vector<std::string>& keys,
            const std::string& hash = "sha256:0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0",
            const std::string& extra = "") {
  // extra goes into each hook's table after the hash, so one string can turn all hooks off or
  // break the file, as a second trusted_hash does: TOML forbids repeating a key.
  std::string config = "model = \"gpt-5.5\"\n";
  for (const auto& key : keys) config += "\n[hooks.state.\"" + key + "\"]\ntrusted_hash = \"" + hash + "\"\n" + extra;
  std::filesystem::create_directories(std::filesystem::path(codex.codexConfigFile()).parent_path());
  { std::ofstream(codex.codexConfigFile()) << config; }
  // The block above closed the stream, so no late flush can change the times set here. Fixed times
  // ten seconds apart put the config after the hooks file without waiting on the clock.
  setModificationTime(codex.file(), 1'700'000'000);
  setModificationTime(codex.codexConfigFile(), 1'700'000'010);
}

TEST(LifecycleHookSettings, CodexHooksWaitForTheUsersReviewUntilEveryOneIsTrusted) {
  TemporaryDirectory dir;
  const auto codex = LifecycleHookSettings::user(AgentKind::codex, {{"CODEX_HOME", dir / "codex"}}, dir / "home");
  EXPECT_EQ(codex.codexConfigFile(), dir / "codex/config.toml");
  EXPECT_EQ(*codex.state(), State::notInstalled);
  ASSERT_EQ(*codex.install(hook), Change::written);
  EXPECT_TRUE(*codex.isInstalled());
  EXPECT_EQ(*codex.state(), State::awaitingReview);  // no config.toml yet
  review(codex, firstPositions(codex.file()));
  EXPECT_EQ(*codex.state(), State::installed);

  auto allButStop = firstPositions(codex.file());
  allButStop.erase(allButStop.begin() + 5);
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::string extra;
  };
  const std::vector<Case> cases = {
      {"one event never trusted", allButStop, ""},
      {"every hook turned off", firstPositions(codex.file()), "enabled = false\n"},
      {"every enabled a string", firstPositions(codex.file()), "enabled = \"false\"\n"},
      {"every enabled a number", firstPositions(codex.file()), "enabled = 1\n"},
      {"another file's hooks trusted", firstPositions(dir / "elsewhere/hooks.json"), ""},
      {"config.toml is not TOML", firstPositions(codex.file()), "trusted_hash = \"again\"\n"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    // Each call rewrites config.toml whole, so no mark of an earlier case helps a later one.
    // isInstalled stays true throughout: it depends on the hooks file, not on the review.
    review(codex, each.keys, "sha256:ab", each.extra);
    EXPECT_TRUE(*codex.isInstalled());
    EXPECT_EQ(*codex.state(), State::awaitingReview);
  }
  // The config written before the hooks file cannot vouch for them.
  review(codex, firstPositions(codex.file()));
  // Moves the hooks file from ten seconds before the config to ten seconds after it; the marks
  // themselves stay complete.
  setModificationTime(codex.file(), 1'700'000'020);
  EXPECT_EQ(*codex.state(), State::awaitingReview);
  // Nothing of Codex's is ever written here.
  const std::string config = contents(codex.codexConfigFile());
  ASSERT_EQ(*codex.uninstall(), Change::written);
  EXPECT_EQ(*codex.state(), State::notInstalled);
  EXPECT_EQ(contents(codex.codexConfigFile()), config);
}

TEST(LifecycleHookSettings, AReinstallWithAnotherPathWaitsForANewReview) {
  TemporaryDirectory dir;
  LifecycleHookSettings codex(dir / "hooks.json", AgentKind::codex);
  ASSERT_EQ(*codex.install(hook), Change::written);
  review(codex, firstPositions(codex.file()));
  ASSERT_EQ(*codex.state(), State::installed);
  // The same path again writes nothing and stays trusted.
  ASSERT_EQ(*codex.install(hook), Change::unchanged);
  EXPECT_EQ(*codex.state(), State::installed);

  // The new commands take the old positions, so the old marks stand at
  // their keys, but they were given for other content.
  ASSERT_EQ(*codex.install("/usr/lib/lumbra/lumbra-hook"), Change::written);
  // One entry per event shows that the new path replaced the old command and wasn't added beside
  // it.
  const auto hooks = nlohmann::json::parse(contents(codex.file()))["hooks"];
  for (const char* event : codexEvents) EXPECT_EQ(hooks[event].size(), 1u) << event;
  // The rewrite gave the hooks file the current time, far past the fixed time of the config, so
  // the state goes back to waiting.
  EXPECT_EQ(*codex.state(), State::awaitingReview);

  // The user reviews them in Codex, which writes its config again.
  review(codex, firstPositions(codex.file()), "sha256:77");
  EXPECT_EQ(*codex.state(), State::installed);
}

TEST(LifecycleHookSettings, CodexKeysCountEntriesAndHooksBeforeOurs) {
  TemporaryDirectory dir;
  LifecycleHookSettings codex(dir.write("hooks.json", R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "say done"}]}]}})"),
                              AgentKind::codex);
  // The other program's entry holds position 0, so ours is appended as entry 1 and its key ends in
  // stop:1:0.
  ASSERT_EQ(*codex.install(hook), Change::written);
  review(codex, firstPositions(codex.file()));  // stop:0:0 is the other program's
  EXPECT_EQ(*codex.state(), State::awaitingReview);
  auto keys = firstPositions(codex.file());
  keys[5] = CodexHookReview::key(codex.file(), "Stop", 1, 0);
  review(codex, keys);
  EXPECT_EQ(*codex.state(), State::installed);

  // Our hook second in an entry someone else wrote.
  auto parsed = nlohmann::json::parse(contents(codex.file()));
  // Puts both commands in one entry: ours is now entry 0, hook 1. The old key stop:1:0 points at
  // nothing, so the state waits until stop:0:1 is marked.
  parsed["hooks"]["Stop"] = nlohmann::json::parse(
      R"([{"hooks": [{"type": "command", "command": "say done"}, {"type": "command", "command": "/opt/lumbra/lumbra-hook --report codex"}]}])");
  dir.write("hooks.json", parsed.dump());
  review(codex, keys);
  EXPECT_EQ(*codex.state(), State::awaitingReview);
  keys[5] = CodexHookReview::key(codex.file(), "Stop", 0, 1);
  review(codex, keys);
  EXPECT_EQ(*codex.state(), State::installed);
}

TEST(LifecycleHookSettings, CodexKeysMayNameTheHooksFolderMadeCanonical) {
  TemporaryDirectory dir;
  std::filesystem::create_directories(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  LifecycleHookSettings codex(dir / "link/hooks.json", AgentKind::codex);
  ASSERT_EQ(*codex.install(hook), Change::written);
  const std::string canonical = std::filesystem::canonical(dir / "real").string() + "/hooks.json";
  // Either spelling of the same file is accepted in a key: the real folder, or the link the
  // settings were given. The file name has to match too, as other.json shows afterwards.
  for (const auto& file : {canonical, codex.file()}) {
    SCOPED_TRACE(file);
    review(codex, firstPositions(file));
    EXPECT_EQ(*codex.state(), State::installed);
  }
  review(codex, firstPositions(dir / "link/other.json"));
  EXPECT_EQ(*codex.state(), State::awaitingReview);
}

TEST(LifecycleHookSettings, ClaudeCodeHasNoReviewAndEachStateSaysWhatToDo) {
  TemporaryDirectory dir;
  LifecycleHookSettings claude(dir / "settings.json", AgentKind::claudeCode);
  EXPECT_EQ(*claude.state(), State::notInstalled);
  ASSERT_EQ(*claude.install(hook), Change::written);
  // Installed at once, with no config file beside it: the wait for a review doesn't apply to this
  // agent.
  EXPECT_EQ(*claude.state(), State::installed);

  // The text depends on the agent as well as the state, since installed speaks of trust only where
  // there is a review.
  EXPECT_EQ(LifecycleHookSettings::description(AgentKind::codex, State::notInstalled), "Not installed.");
  EXPECT_EQ(LifecycleHookSettings::description(AgentKind::codex, State::awaitingReview),
            "Installed, waiting for your review in Codex: open Codex and review the hooks with /hooks. "
            "Until you trust them, Codex skips them.");
  EXPECT_EQ(LifecycleHookSettings::description(AgentKind::codex, State::installed), "Installed and trusted in Codex.");
  EXPECT_EQ(LifecycleHookSettings::description(AgentKind::claudeCode, State::installed), "Installed.");
}

}  // namespace lifecycleHookSettingsTests
}  // namespace
}  // namespace vessamire
