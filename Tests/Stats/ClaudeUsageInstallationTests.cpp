/*
 * Checks that the usage capture can be put into the user's settings as the status line command and
 * taken out again without damage. install saves the earlier statusLine in a record, then writes
 * its own command to the settings; uninstall reads the record, puts the earlier value back and
 * deletes the record. Settings and record have to agree, so many tests bring them out of step by
 * an outside edit, a killed process or a failed write. They then check both files on disk, since
 * the return value alone would not show a lost setting.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "FileSystemFixtures.h"
#include "Platform/Files.h"
#include "SpawnedProcess.h"
#include "Stats/ClaudeUsageInstallation.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace claudeUsageInstallationTests {

using testing::TemporaryDirectory;
using Installed = ClaudeUsageInstallation::Installed;
using Uninstalled = ClaudeUsageInstallation::Uninstalled;

// Used both for the call to install and for the expected command, so the two sides agree.
const std::string executable = "/opt/vessamire/bin/vessamire";

using testing::exists;
using testing::contents;

// A missing or broken file becomes a plain string that equals no expected object. The comparison
// then fails with a readable value instead of reading an empty result.
Json parsed(const std::string& path) { return json::parse(contents(path)).value_or(Json("<unparsable>")); }

// The order of the members matters: they are initialised from top to bottom, the paths need dir,
// and installation, record and command need the paths. No settings file exists until a test writes
// one.
struct Fixture {
  TemporaryDirectory dir;
  std::string settings = dir / "claude/settings.json";
  std::string capture = dir / "data/capture";
  ClaudeUsageInstallation installation{settings, capture};
  std::string record = capture + "/claude-statusline-installation.json";
  std::string command = ClaudeUsageInstallation::captureCommand(executable, capture);

  std::string writeSettings(const std::string& text) const { return dir.write("claude/settings.json", text); }
  // Tells an error apart from a plain "no": the error fails the test, and false is returned in
  // both cases.
  bool installed() const {
    const auto result = installation.isInstalled();
    EXPECT_TRUE(result);
    return result && *result;
  }
};

// The returned fallback is only there to give a value. When the error is no refusal, the
// expectation before it has already failed the test.
ClaudeUsageRefusal refusalOf(const ClaudeUsageError& error) {
  const auto* refusal = std::get_if<ClaudeUsageRefusal>(&error);
  EXPECT_NE(refusal, nullptr);
  return refusal ? *refusal : ClaudeUsageRefusal::invalidSettings;
}

// A path without special characters stays bare. A space needs single quotes, and a quote inside
// them is written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
// The settings hold one command string, so a path left unquoted would be split by the shell.
TEST(ClaudeUsageInstallation, QuotesTheCaptureCommandOnlyWhereNeeded) {
  EXPECT_EQ(ClaudeUsageInstallation::captureCommand("/usr/bin/vessamire", "/home/u/.local/share/Vessamire"),
            "/usr/bin/vessamire --claude-statusline /home/u/.local/share/Vessamire");
  EXPECT_EQ(ClaudeUsageInstallation::captureCommand("/Apps/My App/bin", "/d/it's"),
            "'/Apps/My App/bin' --claude-statusline '/d/it'\\''s'");
}

TEST(ClaudeUsageInstallation, InstallsWithoutAStatusLineAndRemovesItAgainToTheByte) {
  Fixture f;
  // Tabs, the blank before a colon and the final newline are deliberate: parsing and writing the
  // whole file again would lose them.
  const std::string original = "{\n\t\"model\" : \"opus\",\n\t\"env\": {\"A\": \"1\"}\n}\n";
  f.writeSettings(original);
  // A mode other than a usual default, so that a replaced file which did not take over the
  // permissions shows up below.
  ASSERT_EQ(::chmod(f.settings.c_str(), 0640), 0);
  EXPECT_FALSE(f.installed());

  const auto done = f.installation.install(executable);
  ASSERT_TRUE(done);
  EXPECT_EQ(*done, Installed::installed);
  EXPECT_TRUE(f.installed());
  // Only the new member is added; the user's own text stays.
  EXPECT_EQ(contents(f.settings), "{\n\t\"model\" : \"opus\",\n\t\"env\": {\"A\": \"1\"},\n\t\"statusLine\": {\"command\":\"" +
                                      f.command + "\",\"type\":\"command\"}\n}\n");
  // The backup holds the text from before the install, not the changed one.
  EXPECT_EQ(contents(f.settings + ".lumbra-backup"), original);
  struct stat status {};
  ASSERT_EQ(::stat(f.settings.c_str(), &status), 0);
  // The mask drops the file type and keeps the permission bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  // hadSetting is needed beside previous: a missing statusLine and an explicit null both give a
  // null previous, but the first has to be removed again and the second put back.
  EXPECT_EQ(parsed(f.record), (Json{{"hadSetting", false},
                                    {"installed", {{"type", "command"}, {"command", f.command}}},
                                    {"previous", nullptr}}));
  // The capture runs nothing after it.
  f.dir.write("data/capture/claude-rate-limits.json", "{}");
  // There was no earlier command to run, so the status is 0.
  const auto status0 = f.installation.statusline().captureAndChain("{}", STDOUT_FILENO, 0);
  ASSERT_TRUE(status0);
  EXPECT_EQ(*status0, 0);

  const auto removed = f.installation.uninstall();
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, Uninstalled::restored);
  EXPECT_EQ(contents(f.settings), original);
  EXPECT_FALSE(exists(f.record));
  // What the capture stored goes as well, not only the record.
  EXPECT_FALSE(exists(f.installation.usageFile()));
  EXPECT_FALSE(f.installed());
  // Uninstalling twice is no error; the second call finds nothing to do and says so.
  const auto again = f.installation.uninstall();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, Uninstalled::notInstalled);
}

// Covers both shapes of an earlier value, a null and an object with an extra member. Each must
// come back as the same JSON, with the text after it untouched.
TEST(ClaudeUsageInstallation, RestoresThePreviousStatusLineExactly) {
  struct Case {
    std::string statusLine;  // the member's text as the user wrote it
    bool hadSetting;
    Json previous;
  };
  const std::vector<Case> cases = {
      {"null", true, nullptr},
      {R"({"type": "command", "command": "~/bin/line.sh", "padding": 2})", true,
       {{"type", "command"}, {"command", "~/bin/line.sh"}, {"padding", 2}}},
  };
  for (const auto& each : cases) {
    Fixture f;
    const std::string original = "{\n  \"statusLine\": " + each.statusLine + ",\n  \"theme\": \"dark\"\n}\n";
    f.writeSettings(original);
    const auto done = f.installation.install(executable);
    ASSERT_TRUE(done) << each.statusLine;
    // An earlier object is kept as the base and only type and command are replaced, so "padding"
    // stays 2 while the capture is installed. A null has no members to keep and starts from an
    // empty object.
    Json installed = each.previous.is_object() ? each.previous : Json::object();
    installed["type"] = "command";
    installed["command"] = f.command;
    EXPECT_EQ(parsed(f.record), (Json{{"hadSetting", each.hadSetting}, {"installed", installed}, {"previous", each.previous}}));
    EXPECT_EQ(parsed(f.settings)["statusLine"], installed);
    EXPECT_EQ(parsed(f.settings)["theme"], "dark");

    ASSERT_TRUE(f.installation.uninstall());
    const Json restored = parsed(f.settings);
    // Asking for the value alone is not enough: a removed member would read as null too.
    ASSERT_TRUE(restored.contains("statusLine"));
    EXPECT_EQ(restored["statusLine"], each.previous);
    EXPECT_EQ(restored, *json::parse(original));
    // Everything around the member is as it was.
    EXPECT_EQ(contents(f.settings).substr(contents(f.settings).find("\n  \"theme\"")),
              original.substr(original.find("\n  \"theme\"")));
  }
}

// Once installed, the user's own command still runs and gets the same input. It prints "own:",
// copies the first two bytes of the input and exits with 3. The input starts with {" so the output
// is own:{" and the status must be 3, which shows that input, output and exit status are all
// passed through.
TEST(ClaudeUsageInstallation, ChainsTheUsersOwnStatusLineOnceInstalled) {
  Fixture f;
  f.writeSettings(R"({"statusLine": {"type": "command", "command": "printf 'own:'; head -c 2; exit 3"}})");
  ASSERT_TRUE(f.installation.install(executable));
  const std::string output = f.dir / "out.txt";
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const auto status = f.installation.statusline().captureAndChain("{\"x\":1}", fd, 0);
  ::close(fd);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 3);
  EXPECT_EQ(contents(output), "own:{\"");
}

// Only an object of type "command" whose command is a string can be chained. Anything else is
// refused before the first write: no record, no backup, not even the capture folder may appear.
TEST(ClaudeUsageInstallation, RefusesAStatusLineThatIsNoCommandAndWritesNothing) {
  for (const std::string& statusLine :
       std::vector<std::string>{R"({"type": "static", "text": "hi"})", R"("echo hi")", R"({"type": "command"})",
                                R"({"type": "command", "command": ["ls"]})", "[]"}) {
    Fixture f;
    const std::string original = "{\"statusLine\": " + statusLine + "}";
    f.writeSettings(original);
    const auto done = f.installation.install(executable);
    ASSERT_FALSE(done) << statusLine;
    EXPECT_EQ(refusalOf(done.error()), ClaudeUsageRefusal::unsupportedStatusline);
    EXPECT_EQ(contents(f.settings), original);
    EXPECT_FALSE(exists(f.record));
    EXPECT_FALSE(exists(f.capture));
    EXPECT_FALSE(exists(f.settings + ".lumbra-backup"));
  }
}

// The same executable leaves both files byte for byte as they were. A moved one changes the
// command in the settings and in the record's "installed" together, since later calls compare the
// two.
TEST(ClaudeUsageInstallation, InstallingAgainChangesNothingAndAnotherExecutableUpdatesTheCommand) {
  Fixture f;
  f.writeSettings(R"({"statusLine": {"type": "command", "command": "mine", "padding": 1}})");
  ASSERT_TRUE(f.installation.install(executable));
  const std::string installedText = contents(f.settings);
  const std::string recordText = contents(f.record);
  const auto again = f.installation.install(executable);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, Installed::alreadyInstalled);
  EXPECT_EQ(contents(f.settings), installedText);
  EXPECT_EQ(contents(f.record), recordText);

  const std::string moved = "/usr/local/bin/vessamire";
  const auto updated = f.installation.install(moved);
  ASSERT_TRUE(updated);
  EXPECT_EQ(*updated, Installed::updated);
  const std::string newCommand = ClaudeUsageInstallation::captureCommand(moved, f.capture);
  const Json expected{{"type", "command"}, {"command", newCommand}, {"padding", 1}};
  EXPECT_EQ(parsed(f.settings)["statusLine"], expected);
  EXPECT_EQ(parsed(f.record)["installed"], expected);
  // previous must still be the user's "mine". Had the update saved the statusLine it found, that
  // would be the old capture command, and uninstall would put it back in place of the user's own.
  EXPECT_EQ(parsed(f.record)["previous"], (Json{{"type", "command"}, {"command", "mine"}, {"padding", 1}}));
  EXPECT_TRUE(f.installed());

  ASSERT_TRUE(f.installation.uninstall());
  EXPECT_EQ(parsed(f.settings)["statusLine"], (Json{{"type", "command"}, {"command", "mine"}, {"padding", 1}}));
}

// The settings now hold neither the installed value nor the earlier one, so both calls refuse:
// overwriting or removing it would lose somebody's edit. The record stays, because it is the only
// place that still knows the earlier value.
TEST(ClaudeUsageInstallation, LeavesAStatusLineChangedOutsideAlone) {
  Fixture f;
  f.writeSettings("{}");
  ASSERT_TRUE(f.installation.install(executable));
  const std::string edited = R"({"statusLine": {"type": "command", "command": "echo edited"}})";
  f.writeSettings(edited);
  EXPECT_FALSE(f.installed());
  const auto install = f.installation.install(executable);
  ASSERT_FALSE(install);
  EXPECT_EQ(refusalOf(install.error()), ClaudeUsageRefusal::changedStatusline);
  const auto uninstall = f.installation.uninstall();
  ASSERT_FALSE(uninstall);
  EXPECT_EQ(refusalOf(uninstall.error()), ClaudeUsageRefusal::changedStatusline);
  EXPECT_EQ(contents(f.settings), edited);
  EXPECT_TRUE(exists(f.record));
}

// An install killed after writing its record but before the settings
// (here in the middle of writing them) leaves a record whose statusLine is
// nowhere while the settings hold what was there before: the next install
// or uninstall clears it and goes on as if nothing had been installed.
TEST(ClaudeUsageInstallation, AnInstallKilledBetweenItsTwoWritesDoesNotStrandTheCapture) {
  // 65536 bytes, far beyond the 4096 at which the child is killed. The short record fits under
  // that limit, so the kill comes with the settings.
  const std::string blob(1 << 16, 'x');
  // Once without a statusLine and once with one. Its members are compact and in the order the
  // editor writes them, so the text can be compared byte for byte after an install and uninstall.
  for (const std::string statusLine : {"", "\"statusLine\": {\"command\":\"~/bin/line.sh\",\"type\":\"command\"},\n  "}) {
    for (const bool thenInstall : {true, false}) {
      SCOPED_TRACE(statusLine + (thenInstall ? "then install" : "then uninstall"));
      Fixture f;
      const std::string original = "{\n  " + statusLine + "\"env\": {\"BLOB\": \"" + blob + "\"}\n}\n";
      f.writeSettings(original);
      // An earlier change took the backup: the install dies on the settings' own new file.
      f.dir.write("claude/settings.json.lumbra-backup", original);
      // The limit is set inside a forked child, so this process keeps running and can look at the
      // files left behind.
      const int child = testing::forkRunning([&] {
        testing::killWhenAFileGrowsPast(4096);
        return f.installation.install(executable) ? 0 : 1;
      });
      // Makes sure the child really died by the signal. Had it finished, the rest would test an
      // ordinary install.
      ASSERT_EQ(testing::reapKillingSignal(child), SIGKILL);
      ASSERT_TRUE(exists(f.record));
      // The settings are whole although the child died while writing: the new text went to another
      // file first.
      ASSERT_EQ(contents(f.settings), original);
      EXPECT_FALSE(f.installed());

      if (thenInstall) {
        const auto done = f.installation.install(executable);
        ASSERT_TRUE(done);
        EXPECT_EQ(*done, Installed::installed);
        EXPECT_TRUE(f.installed());
        const auto removed = f.installation.uninstall();
        ASSERT_TRUE(removed);
        EXPECT_EQ(*removed, Uninstalled::restored);
      } else {
        const auto done = f.installation.uninstall();
        ASSERT_TRUE(done);
        // Nothing took effect in the settings, so this is reported as not installed, not as
        // restored.
        EXPECT_EQ(*done, Uninstalled::notInstalled);
      }
      EXPECT_EQ(contents(f.settings), original);
      EXPECT_FALSE(exists(f.record));
    }
  }
}

// The two files as an interrupted change leaves them (the settings hold
// exactly the record's "previous", or no statusLine where there was none)
// against a statusLine that someone else put there.
TEST(ClaudeUsageInstallation, ClearsAStaleRecordButRefusesAThirdStatusLine) {
  // Written into a record as previous, and compared by value with what the settings hold.
  const Json line = {{"type", "command"}, {"command", "~/bin/line.sh"}, {"padding", 2}};
  struct Case {
    const char* name;
    std::string settings;
    bool hadSetting;
    Json previous;
    // True when the settings hold what was there before the install, so the record can be dropped.
    // False when they hold something else, which must be refused.
    bool stale;
  };
  // The first three rows match their record, even where spacing and member order differ. In the
  // last two rows only presence decides: a missing statusLine is not the same as the one recorded,
  // and an explicit null is not the same as none.
  const std::vector<Case> cases = {
      {"none, as before", "{\n  \"model\": \"opus\"\n}\n", false, nullptr, true},
      {"the previous statusLine, written otherwise",
       "{\"statusLine\" : {\"padding\":2, \"command\":\"~/bin/line.sh\", \"type\":\"command\"}}", true, line, true},
      {"null, as before", "{\"statusLine\": null}", true, nullptr, true},
      {"a third statusLine", R"({"statusLine": {"type": "command", "command": "echo edited"}})", true, line, false},
      {"a third statusLine where there was none", R"({"statusLine": {"type": "command", "command": "echo edited"}})",
       false, nullptr, false},
      {"none where there was one", "{}", true, line, false},
      {"null where there was none", "{\"statusLine\": null}", false, nullptr, false},
  };
  for (const Case& each : cases) {
    for (const bool install : {true, false}) {
      SCOPED_TRACE(std::string(each.name) + (install ? ", install" : ", uninstall"));
      Fixture f;
      f.writeSettings(each.settings);
      // Builds the record an install would have written for this earlier value, so the two files
      // look like a change stopped halfway.
      Json installed = each.previous.is_object() ? each.previous : Json::object();
      installed["type"] = "command";
      installed["command"] = f.command;
      const Json record = {{"hadSetting", each.hadSetting}, {"installed", installed}, {"previous", each.previous}};
      const std::string recordText = json::write(record, {.pretty = true, .escapeSlashes = true});
      f.dir.write("data/capture/claude-statusline-installation.json", recordText);
      EXPECT_FALSE(f.installed());

      // A refusal leaves everything alone, the record here and the settings at the end of the
      // loop.
      if (!each.stale) {
        std::optional<ClaudeUsageError> error;
        if (install) {
          if (const auto done = f.installation.install(executable); !done) error = done.error();
        } else {
          if (const auto done = f.installation.uninstall(); !done) error = done.error();
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(refusalOf(*error), ClaudeUsageRefusal::changedStatusline);
        EXPECT_EQ(contents(f.record), recordText);
      } else if (install) {
        const auto done = f.installation.install(executable);
        ASSERT_TRUE(done);
        EXPECT_EQ(*done, Installed::installed);
        EXPECT_TRUE(f.installed());
        // The stale record was cleared and a new one written. It has the same content, since it
        // was made from the same earlier value.
        EXPECT_EQ(parsed(f.record), record);
        ASSERT_TRUE(f.installation.uninstall());
        EXPECT_FALSE(exists(f.record));
        // The value put back is written the editor's way; it is the same JSON.
        EXPECT_EQ(parsed(f.settings), *json::parse(each.settings));
        // Skips the comparison of the exact text below, which holds only where the settings were
        // not rewritten.
        continue;
      } else {
        const auto done = f.installation.uninstall();
        ASSERT_TRUE(done);
        EXPECT_EQ(*done, Uninstalled::notInstalled);
        EXPECT_FALSE(exists(f.record));
      }
      EXPECT_EQ(contents(f.settings), each.settings);
    }
  }
}

// Broken JSON, a top level that is no object, and a statusLine given twice. In the last one it is
// unclear which value is meant, so changing either could lose the other; the text stays as it is.
TEST(ClaudeUsageInstallation, RefusesSettingsThatAreNoObject) {
  for (const std::string& text : std::vector<std::string>{"{", "[1]", "{\"statusLine\": 1, \"statusLine\": null}"}) {
    Fixture f;
    f.writeSettings(text);
    const auto done = f.installation.install(executable);
    ASSERT_FALSE(done) << text;
    EXPECT_EQ(refusalOf(done.error()), ClaudeUsageRefusal::invalidSettings);
    EXPECT_EQ(contents(f.settings), text);
    EXPECT_FALSE(exists(f.record));
  }
}

TEST(ClaudeUsageInstallation, KeepsASettingsLinkALink) {
  Fixture f;
  const std::string target = f.dir.write("dotfiles/claude.json", "{\"model\": \"opus\"}\n");
  // Only the link's target has been written so far, so the folder that holds the link has to be
  // made first.
  ASSERT_EQ(::mkdir((f.dir / "claude").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(target.c_str(), f.settings.c_str()), 0);
  ASSERT_TRUE(f.installation.install(executable));
  struct stat status {};
  // lstat looks at the link itself; stat would follow it and report the target. Replacing the
  // settings by a rename onto this path would turn the link into a plain file and leave the target
  // unchanged.
  ASSERT_EQ(::lstat(f.settings.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(parsed(target)["statusLine"]["command"], f.command);
  ASSERT_TRUE(f.installation.uninstall());
  EXPECT_EQ(contents(target), "{\"model\": \"opus\"}\n");
}

// A write that fails is reported as a WriteFailure and not as a refusal, since the settings'
// content was not the reason. No record may remain, or later calls would take it for an
// installation.
TEST(ClaudeUsageInstallation, AFailedSettingsWriteLeavesItNotInstalled) {
  Fixture f;
  // The settings' folder is a file: the settings cannot be written.
  f.dir.write("claude", "not a folder");
  const auto done = f.installation.install(executable);
  ASSERT_FALSE(done);
  EXPECT_NE(std::get_if<ClaudeSettingsFile::WriteFailure>(&done.error()), nullptr);
  EXPECT_FALSE(exists(f.record));
  EXPECT_FALSE(f.installed());
}

}  // namespace claudeUsageInstallationTests
}  // namespace
}  // namespace vessamire
