/*
 * Checks installing, finding and removing a PermissionRequest hook entry in a settings file shared
 * with the user and other tools. The tests write a file in a temporary directory, run install or
 * uninstall, and mostly compare bytes, since whatever is not ours must keep its text. Our entry is
 * found again by its command, which is why install refuses a path that helperPath would not
 * recognise later. Files of an unexpected shape must stay as they were.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Agents/ClaudeHookSettings.h"
#include "Agents/ShellQuoting.h"
#include "ClaudeSettingsFailures.h"
#include "FileSystemFixtures.h"
#include "Platform/Files.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace claudeHookSettingsTests {

using testing::TemporaryDirectory;
using Change = ClaudeSettingsFile::Change;
using State = ClaudeHookSettings::State;

const std::string hook = "/opt/lumbra/lumbra-hook";
// Our entry as the installer writes it for `hook`.
const std::string ourEntry =
    R"({"hooks":[{"command":"/opt/lumbra/lumbra-hook","timeout":86400,"type":"command"}],"matcher":"*"})";

using testing::exists;
using testing::contents;
using testing::isUnreadable;

TEST(ClaudeHookSettings, InstallAddsHooksAndUninstallGivesBackTheSameBytes) {
  TemporaryDirectory dir;
  // The escaped slash and the four-space indentation could be lost if the file were parsed and
  // written out again, so getting the same bytes back shows that the rest of the text is left
  // alone.
  const std::string original = "{\n    \"model\": \"opus\",\n    \"env\": {\"A\": \"\\/x\"}\n}\n";
  ClaudeHookSettings settings(dir.write(".claude/settings.json", original));
  EXPECT_EQ(*settings.state(), State{ClaudeHookSettings::Absent{}});

  ASSERT_EQ(*settings.install(hook), Change::written);
  EXPECT_EQ(contents(settings.file()), "{\n    \"model\": \"opus\",\n    \"env\": {\"A\": \"\\/x\"},\n"
                                       "    \"hooks\": {\n        \"PermissionRequest\": [" +
                                           ourEntry + "]\n    }\n}\n");
  EXPECT_EQ(*settings.state(), State{ClaudeHookSettings::Installed{hook}});
  EXPECT_EQ(contents(settings.file() + ".lumbra-backup"), original);

  ASSERT_EQ(*settings.uninstall(), Change::written);
  EXPECT_EQ(contents(settings.file()), original);
  EXPECT_EQ(*settings.state(), State{ClaudeHookSettings::Absent{}});
  // Nothing of ours left: a second removal writes nothing.
  EXPECT_EQ(*settings.uninstall(), Change::unchanged);
}

TEST(ClaudeHookSettings, OthersEntriesKeepTheirPlaceAndTextThroughInstallAndUninstall) {
  TemporaryDirectory dir;
  // The odd spacing and the line breaks are there to be kept. Our entry goes in after the last
  // one, on a line of its own, and removal takes the added comma and line break with it.
  const std::string original = R"({"hooks": {"PermissionRequest": [
  {"matcher": "Bash",   "hooks": [{"type": "command", "command": "/usr/bin/guard --strict"}]}
], "Stop": []}}
)";
  ClaudeHookSettings settings(dir.write("settings.json", original));
  ASSERT_EQ(*settings.install(hook), Change::written);
  EXPECT_EQ(contents(settings.file()), R"({"hooks": {"PermissionRequest": [
  {"matcher": "Bash",   "hooks": [{"type": "command", "command": "/usr/bin/guard --strict"}]},
      )" + ourEntry + R"(
], "Stop": []}}
)");
  ASSERT_EQ(*settings.uninstall(), Change::written);
  EXPECT_EQ(contents(settings.file()), original);
}

TEST(ClaudeHookSettings, AMixedEntryKeepsTheOtherHookAndInstallAddsAnEntryOfItsOwn) {
  TemporaryDirectory dir;
  // One entry holds our command and another tool's. uninstall takes out our command and leaves the
  // entry, and a later install appends a new entry rather than adding to the one that is left.
  ClaudeHookSettings settings(dir.write(
      "settings.json",
      R"({"hooks":{"PermissionRequest":[{"matcher":"*","hooks":[{"type":"command","command":"/opt/lumbra/lumbra-hook"},{"type":"command","command":"/usr/bin/audit"}]}]}})"));
  EXPECT_EQ(*settings.state(), State{ClaudeHookSettings::Installed{hook}});
  ASSERT_EQ(*settings.uninstall(), Change::written);
  EXPECT_EQ(contents(settings.file()),
            R"({"hooks":{"PermissionRequest":[{"matcher":"*","hooks":[{"type":"command","command":"/usr/bin/audit"}]}]}})");
  ASSERT_EQ(*settings.install("/new/lumbra-hook"), Change::written);
  EXPECT_EQ(contents(settings.file()),
            R"({"hooks":{"PermissionRequest":[{"matcher":"*","hooks":[{"type":"command","command":"/usr/bin/audit"}]},
      {"hooks":[{"command":"/new/lumbra-hook","timeout":86400,"type":"command"}],"matcher":"*"}]}})");
}

TEST(ClaudeHookSettings, RecognisesOnlyOurOwnCommands) {
  struct Case {
    std::string command;
    std::optional<std::string> path;
  };
  // A command counts as ours when, once trimmed and unquoted, it is nothing but an absolute path
  // ending in /lumbra-hook. In '/tmp/it'\''s/lumbra-hook' the shell joins the quoted /tmp/it, an
  // escaped quote and the quoted s/lumbra-hook into /tmp/it's/lumbra-hook. Arguments, a relative
  // path, a longer file name or an unclosed quote give no path.
  const std::vector<Case> cases = {
      {"/opt/lumbra/lumbra-hook", "/opt/lumbra/lumbra-hook"},
      {" \t/opt/lumbra/lumbra-hook\xE2\x80\x83", "/opt/lumbra/lumbra-hook"},  // an em space is trimmed too
      {"'/Users/a b/lumbra-hook'", "/Users/a b/lumbra-hook"},
      {"'/tmp/it'\\''s/lumbra-hook'", "/tmp/it's/lumbra-hook"},
      {"'/opt/lumbra/lumbra-hook' ", "/opt/lumbra/lumbra-hook"},
      {"/opt/lumbra/lumbra-hook --report claude", std::nullopt},
      {"/opt/lumbra/lumbra-hook\n", std::nullopt},  // line breaks are not trimmed
      {"lumbra-hook", std::nullopt},
      {"bin/lumbra-hook", std::nullopt},
      {"/opt/lumbra/lumbra-hooks", std::nullopt},
      {"/opt/lumbra-hook/other", std::nullopt},
      {"'/opt/lumbra/lumbra-hook", std::nullopt},
      {"'", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.command);
    EXPECT_EQ(ClaudeHookSettings::helperPath(each.command), each.path);
  }
  // What shellQuotedPath writes has to read back as the same path, or an installed hook with a
  // space or a quote in its path could not be found again.
  for (const std::string path : {"/Users/a b/lumbra-hook", "/tmp/it's/lumbra-hook", "/x/\xC3\xA9/lumbra-hook"}) {
    EXPECT_EQ(ClaudeHookSettings::helperPath(shellQuotedPath(path)), path);
  }
}

TEST(ClaudeHookSettings, ReinstallingChangesNothingWhenOursStandsLastAndMovesItOtherwise) {
  TemporaryDirectory dir;
  ClaudeHookSettings settings(dir.write("settings.json", "{}"));
  ASSERT_EQ(*settings.install(hook), Change::written);
  const std::string installed = contents(settings.file());
  // With the first backup out of the way, a needless write by the second install would show itself
  // by making a new one.
  ASSERT_EQ(::unlink((settings.file() + ".lumbra-backup").c_str()), 0);
  EXPECT_EQ(*settings.install(hook), Change::unchanged);
  EXPECT_EQ(contents(settings.file()), installed);
  EXPECT_FALSE(exists(settings.file() + ".lumbra-backup"));

  // Here another entry stands after ours, so install moves ours to the end, leaving a single copy,
  // instead of reporting no change.
  ClaudeHookSettings followed(dir.write(
      "followed.json", R"({"hooks":{"PermissionRequest":[)" + ourEntry + R"(,{"hooks":[{"command":"/bin/other"}]}]}})"));
  ASSERT_EQ(*followed.install(hook), Change::written);
  EXPECT_EQ(contents(followed.file()),
            R"({"hooks":{"PermissionRequest":[{"hooks":[{"command":"/bin/other"}]},
      )" + ourEntry + "]}}");
}

TEST(ClaudeHookSettings, ANewPathReplacesTheOldCommand) {
  TemporaryDirectory dir;
  ClaudeHookSettings settings(dir / "settings.json");
  EXPECT_EQ(*settings.state(), State{ClaudeHookSettings::Absent{}});  // no file yet
  ASSERT_EQ(*settings.install(hook), Change::written);
  // The old command has another path but is still recognised as ours, so it is replaced and the
  // list keeps one entry. The path with a space is stored in single quotes, and state gives it
  // back without them.
  ASSERT_EQ(*settings.install("/Applications/Lumbra App/lumbra-hook"), Change::written);
  EXPECT_EQ(*settings.state(), State{ClaudeHookSettings::Installed{"/Applications/Lumbra App/lumbra-hook"}});
  const auto parsed = nlohmann::json::parse(contents(settings.file()));
  ASSERT_EQ(parsed["hooks"]["PermissionRequest"].size(), 1u);
  EXPECT_EQ(parsed["hooks"]["PermissionRequest"][0]["hooks"][0]["command"], "'/Applications/Lumbra App/lumbra-hook'");
}

TEST(ClaudeHookSettings, RefusesAPathItCouldNeverRecogniseAgainBeforeTouchingTheFile) {
  TemporaryDirectory dir;
  ClaudeHookSettings missing(dir / "claude/settings.json");
  const std::string original = "{\"a\": 1}";
  ClaudeHookSettings present(dir.write("settings.json", original));
  for (const std::string path : {"", "lumbra-hook", "bin/lumbra-hook", "/opt/lumbra/lumbra-mcp", "/opt/lumbra-hook/x"}) {
    SCOPED_TRACE(path);
    // Two files, since the refusal must come before the directory of the missing one is created
    // and before the present one is backed up.
    for (const auto* settings : {&missing, &present}) {
      const auto done = settings->install(path);
      ASSERT_FALSE(done.hasValue());
      EXPECT_TRUE(isUnreadable(done.error()));
    }
  }
  EXPECT_FALSE(exists(dir / "claude"));
  EXPECT_EQ(contents(present.file()), original);
  EXPECT_FALSE(exists(present.file() + ".lumbra-backup"));
}

TEST(ClaudeHookSettings, UnexpectedShapesAreRefusedByEditsAndReadAsAbsent) {
  TemporaryDirectory dir;
  for (const std::string text : {R"({"hooks": []})", R"({"hooks": {"PermissionRequest": {}}})"}) {
    SCOPED_TRACE(text);
    ClaudeHookSettings settings(dir.write("settings.json", text));
    EXPECT_EQ(*settings.state(), State{ClaudeHookSettings::Absent{}});
    // Both calls run before the loop body is entered, so the comparison below covers the file
    // after install and uninstall alike. An edit would have to replace a value of the wrong kind,
    // while state can simply report that no entry of ours is there.
    for (const auto& done : {settings.install(hook), settings.uninstall()}) {
      ASSERT_FALSE(done.hasValue());
      EXPECT_TRUE(isUnreadable(done.error()));
    }
    EXPECT_EQ(contents(settings.file()), text);
  }
  ClaudeHookSettings notAnObject(dir.write("array.json", "[1]"));
  ASSERT_FALSE(notAnObject.state().hasValue());
  EXPECT_EQ(notAnObject.state().error(), ClaudeSettingsFile::Failure::unreadable);
}

// The explicit length, 2 + 1 + 11 + 1 = 15, carries the text past the NUL into the string; without
// it the string would end after {}.
TEST(ClaudeHookSettings, ASettingsFileHoldingANulByteIsNoJsonAndStaysUntouched) {
  TemporaryDirectory dir;
  // What a JSON reader that stopped at the NUL would take for an empty object.
  const std::string original("{}\0{\"hooks\":1}\n", 15);
  ClaudeHookSettings settings(dir.write("settings.json", original));
  ASSERT_FALSE(settings.state().hasValue());
  EXPECT_EQ(settings.state().error(), ClaudeSettingsFile::Failure::unreadable);
  for (const auto& done : {settings.install(hook), settings.uninstall()}) {
    ASSERT_FALSE(done.hasValue());
    EXPECT_TRUE(isUnreadable(done.error()));
  }
  EXPECT_EQ(contents(settings.file()), original);
  EXPECT_FALSE(exists(settings.file() + ".lumbra-backup"));
}

TEST(ClaudeHookSettings, EntriesOfOtherShapesArePassedOverByUninstall) {
  TemporaryDirectory dir;
  // An entry that is no object, one without hooks, one whose hooks is no list, and a list holding
  // a number and a command that is no string. None can be ours, and none may stop the search
  // before it reaches our entry at the end.
  const std::string others = R"("just text", {"matcher": "*"}, {"hooks": "not a list"}, {"hooks": [7, {"command": 3}]})";
  ClaudeHookSettings settings(dir.write("settings.json", R"({"hooks":{"PermissionRequest":[)" + others + ", " +
                                                             ourEntry + "]}}"));
  ASSERT_EQ(*settings.uninstall(), Change::written);
  EXPECT_EQ(contents(settings.file()), R"({"hooks":{"PermissionRequest":[)" + others + "]}}");
}

// CLAUDE_CONFIG_DIR stands in for the whole /home/u/.claude directory, so no .claude is added
// under /cfg.
TEST(ClaudeHookSettings, TheUserSettingsAreClaudeCodesSettingsFile) {
  EXPECT_EQ(ClaudeHookSettings::userSettings({}, "/home/u").file(), "/home/u/.claude/settings.json");
  EXPECT_EQ(ClaudeHookSettings::userSettings({{"CLAUDE_CONFIG_DIR", "/cfg"}}, "/home/u").file(), "/cfg/settings.json");
}

}  // namespace claudeHookSettingsTests
}  // namespace
}  // namespace vessamire
