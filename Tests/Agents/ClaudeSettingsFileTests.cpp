/*
 * Checks reading and changing a JSON settings file that other programs may write at the same time.
 * A change is given as a body: edit hands it a text editor that keeps the file's layout, update
 * hands it the parsed value and writes the result in a fixed, sorted form. New bytes go to a
 * temporary file that is renamed over the target, so a killed writer leaves the old or the new
 * file whole. If the file changed after it was read, the body runs again on the new content, up to
 * a limit.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Agents/ClaudeSettingsFile.h"
#include "ClaudeSettingsFailures.h"
#include "FileSystemFixtures.h"
#include "Platform/Files.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace claudeSettingsFileTests {

using testing::TemporaryDirectory;
using Change = ClaudeSettingsFile::Change;

using testing::modeOf;
using testing::exists;
using testing::contents;

// Builds a body for edit that sets one key inside the object named parent. The arguments are
// captured by copy, because the body runs after this function has returned, and may run more than
// once.
ClaudeSettingsFile::TextBody setting(std::string key, Json value, std::string parent) {
  return [=](JSONTextEditor& editor) { return editor.set(key, value, parent); };
}

using testing::isUnreadable;

TEST(ClaudeSettingsFile, LocatesTheUserSettings) {
  struct Case {
    Environment environment;
    std::string path;
  };
  // A trailing slash is not doubled, and an empty variable counts as unset; taken literally, it
  // would lead to the root directory.
  const std::vector<Case> cases = {
      {{{"CLAUDE_CONFIG_DIR", "/etc/claude"}}, "/etc/claude/settings.json"},
      {{{"CLAUDE_CONFIG_DIR", "/etc/claude/"}}, "/etc/claude/settings.json"},
      {{{"CLAUDE_CONFIG_DIR", ""}}, "/home/u/.claude/settings.json"},
      {{}, "/home/u/.claude/settings.json"},
  };
  for (const auto& each : cases) EXPECT_EQ(ClaudeSettingsFile::user(each.environment, "/home/u"), each.path);
}

TEST(ClaudeSettingsFile, ReadsBlankAndMissingFilesAsEmptyAndRefusesWhatIsNoObject) {
  TemporaryDirectory dir;
  for (const char* blank : {"", " \n\t\r"}) {
    ClaudeSettingsFile file(dir.write("blank.json", blank));
    EXPECT_EQ(*file.read(), Json::object());
  }
  EXPECT_EQ(*ClaudeSettingsFile(dir / "missing.json").read(), Json::object());
  EXPECT_EQ(*ClaudeSettingsFile(dir.write("object.json", "{\"a\": [1]}")).read(), Json::parse("{\"a\": [1]}"));
  // An array, cut-off text, and null, which is valid JSON but no object. Reading null as empty
  // would let a later edit overwrite it.
  for (const char* refused : {"[1]", "{\"a\":", "null"}) {
    const auto read = ClaudeSettingsFile(dir.write("refused.json", refused)).read();
    ASSERT_FALSE(read.hasValue());
    EXPECT_EQ(read.error(), ClaudeSettingsFile::Failure::unreadable);
  }
  ASSERT_TRUE(platform::createDirectories(dir / "folder.json").hasValue());
  EXPECT_FALSE(ClaudeSettingsFile(dir / "folder.json").read().hasValue());
}

TEST(ClaudeSettingsFile, EditWithoutChangeTouchesNothing) {
  TemporaryDirectory dir;
  ClaudeSettingsFile missing(dir / "absent/settings.json");
  // Removing a key that is not there leaves the text as it was, so not even the missing directory
  // may be created.
  const auto unchanged = missing.edit([](JSONTextEditor& editor) { return editor.remove("x", "hooks"); });
  ASSERT_TRUE(unchanged.hasValue());
  EXPECT_EQ(*unchanged, Change::unchanged);
  EXPECT_FALSE(exists(dir / "absent"));

  // Blank text reads as an empty object, yet a body that changes nothing must not turn it into {}.
  ClaudeSettingsFile blank(dir.write("settings.json", "  "));
  EXPECT_EQ(*blank.edit([](JSONTextEditor&) { return SettingsResult(SettingsEdited{}); }), Change::unchanged);
  EXPECT_EQ(contents(dir / "settings.json"), "  ");
  EXPECT_FALSE(exists(dir / "settings.json.lumbra-backup"));
}

TEST(ClaudeSettingsFile, EditCreatesAMissingFileWithItsDirectoryAndNoBackup) {
  TemporaryDirectory dir;
  ClaudeSettingsFile file(dir / "config/claude/settings.json");
  // Both missing directory levels are created. With no earlier file to take a mode from, the new
  // one is readable and writable by its owner alone, and there is no original to back up.
  const auto done = file.edit(setting("PermissionRequest", Json::array(), "hooks"));
  ASSERT_TRUE(done.hasValue());
  EXPECT_EQ(*done, Change::written);
  EXPECT_EQ(contents(file.path()), "{\n  \"hooks\": {\n    \"PermissionRequest\": []\n  }\n}\n");
  EXPECT_EQ(modeOf(file.path()), 0600u);
  EXPECT_FALSE(exists(file.path() + ".lumbra-backup"));
}

TEST(ClaudeSettingsFile, EditWritesTheEditorsBytesAndKeepsTheFirstBackup) {
  TemporaryDirectory dir;
  // Indented by four and without a final line break. Both carry over, so the key inside the new
  // object stands at eight spaces and nothing follows the last brace.
  const std::string original = "{\n    \"model\": \"opus\"\n}";
  ClaudeSettingsFile file(dir.write("settings.json", original));
  ASSERT_TRUE(file.edit(setting("a", 1, "hooks")).hasValue());
  const std::string first = "{\n    \"model\": \"opus\",\n    \"hooks\": {\n        \"a\": 1\n    }\n}";
  EXPECT_EQ(contents(file.path()), first);
  EXPECT_EQ(contents(dir / "settings.json.lumbra-backup"), original);

  // A second write must not replace the user's original with an edited file.
  ASSERT_TRUE(file.edit(setting("b", 2, "hooks")).hasValue());
  EXPECT_EQ(contents(file.path()),
            "{\n    \"model\": \"opus\",\n    \"hooks\": {\n        \"a\": 1,\n        \"b\": 2\n    }\n}");
  EXPECT_EQ(contents(dir / "settings.json.lumbra-backup"), original);

  // Once the user deletes the backup, the next write takes a fresh one.
  ASSERT_EQ(::unlink((dir / "settings.json.lumbra-backup").c_str()), 0);
  const std::string beforeThird = contents(file.path());
  ASSERT_TRUE(file.edit(setting("c", 3, "hooks")).hasValue());
  EXPECT_EQ(contents(dir / "settings.json.lumbra-backup"), beforeThird);
}

TEST(ClaudeSettingsFile, KeepsTheModeOfTheFileAndGivesItToTheBackup) {
  TemporaryDirectory dir;
  for (unsigned mode : {0600u, 0640u, 0755u}) {
    SCOPED_TRACE(mode);
    // The name holds the mode in decimal, so 0600 gives settings-384.json. A separate file per
    // mode also means a separate backup per mode.
    const std::string path = dir.write("settings-" + std::to_string(mode) + ".json", "{}");
    ASSERT_TRUE(testing::changeMode(path, mode));
    ASSERT_TRUE(ClaudeSettingsFile(path).edit(setting("k", "v", "p")).hasValue());
    EXPECT_EQ(modeOf(path), mode);
    EXPECT_EQ(modeOf(path + ".lumbra-backup"), mode);
  }
}

TEST(ClaudeSettingsFile, ASymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  TemporaryDirectory dir;
  const std::string target = dir.write("dotfiles/claude.json", "{\"a\": 1}");
  ASSERT_TRUE(platform::createDirectories(dir / "home/.claude").hasValue());
  const std::string link = dir / "home/.claude/settings.json";
  ASSERT_TRUE(testing::makeSymbolicLink("../../dotfiles/claude.json", link));
  ASSERT_TRUE(ClaudeSettingsFile(link).edit(setting("b", 2, "hooks")).hasValue());
  struct stat status {};
  // lstat looks at the link itself; stat would follow it and not notice that a rename had put a
  // plain file in its place.
  ASSERT_EQ(::lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(contents(target), "{\"a\": 1,\n  \"hooks\": {\n    \"b\": 2\n  }}");
  EXPECT_EQ(contents(target + ".lumbra-backup"), "{\"a\": 1}");
  EXPECT_FALSE(exists(link + ".lumbra-backup"));

  // A link whose target does not exist yet: the target is created.
  const std::string dangling = dir / "home/.claude/dangling.json";
  ASSERT_TRUE(testing::makeSymbolicLink(dir / "dotfiles/new/codex.json", dangling));
  ASSERT_TRUE(ClaudeSettingsFile(dangling).edit(setting("b", 2, "hooks")).hasValue());
  ASSERT_EQ(::lstat(dangling.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(contents(dir / "dotfiles/new/codex.json"), "{\n  \"hooks\": {\n    \"b\": 2\n  }\n}\n");
}

TEST(ClaudeSettingsFile, UpdateRewritesSortedAndPrettyOnlyWhenSomethingChanged) {
  TemporaryDirectory dir;
  const std::string original = "{\"b\":1,\"a\":{\"x\":\"p/q\"}}";
  ClaudeSettingsFile file(dir.write("settings.json", original));
  // The value set equals the one already there, so the result counts as unchanged and the compact
  // file is not reformatted for nothing.
  const auto same = file.update([](Json& settings) {
    settings["b"] = 1;
    return SettingsResult(SettingsEdited{});
  });
  EXPECT_EQ(*same, Change::unchanged);
  EXPECT_EQ(contents(file.path()), original);

  // A real change rewrites the whole file: keys sorted, two-space indentation, a space on both
  // sides of the colon and a final line break, where edit would have kept the layout.
  const auto changed = file.update([](Json& settings) {
    settings["c"] = true;
    return SettingsResult(SettingsEdited{});
  });
  EXPECT_EQ(*changed, Change::written);
  EXPECT_EQ(contents(file.path()), "{\n  \"a\" : {\n    \"x\" : \"p/q\"\n  },\n  \"b\" : 1,\n  \"c\" : true\n}\n");
  EXPECT_EQ(contents(file.path() + ".lumbra-backup"), original);
}

TEST(ClaudeSettingsFile, FailuresWriteNothing) {
  TemporaryDirectory dir;
  const std::string original = "{\"a\": {\"x\": 1}, \"a\": {\"y\": 2}}";
  ClaudeSettingsFile repeated(dir.write("settings.json", original));
  // The installers read the last "a", the editor would find the first.
  const auto refused = repeated.edit(setting("z", 1, "a"));
  ASSERT_FALSE(refused.hasValue());
  EXPECT_TRUE(isUnreadable(refused.error()));

  // Fails after a change was already tried in the editor, and that change must not reach the file.
  const auto bodyFailed = repeated.edit([](JSONTextEditor& editor) -> SettingsResult {
    if (auto done = editor.set("k", 1, "other"); !done) return done;
    return SettingsFailure::unreadable;
  });
  ASSERT_FALSE(bodyFailed.hasValue());
  EXPECT_TRUE(isUnreadable(bodyFailed.error()));

  // JSON has no way to write infinity, so the failure is unencodable rather than unreadable: it
  // concerns the result of the body, not the file that was read.
  const auto notANumber = repeated.update([](Json& settings) {
    settings["n"] = std::numeric_limits<double>::infinity();
    return SettingsResult(SettingsEdited{});
  });
  ASSERT_FALSE(notANumber.hasValue());
  EXPECT_EQ(std::get<ClaudeSettingsFile::Failure>(notANumber.error()), SettingsFailure::unencodable);
  EXPECT_EQ(contents(repeated.path()), original);
  EXPECT_FALSE(exists(repeated.path() + ".lumbra-backup"));

  ClaudeSettingsFile unreadable(dir.write("array.json", "[]"));
  EXPECT_TRUE(isUnreadable(unreadable.edit(setting("k", 1, "p")).error()));
  EXPECT_EQ(contents(dir / "array.json"), "[]");

  // A regular file stands where a directory is needed, so creating the directory fails with
  // ENOTDIR before the settings file itself is tried.
  dir.write("plain-file", "x");
  const auto blocked = ClaudeSettingsFile(dir / "plain-file/settings.json").edit(setting("k", 1, "p"));
  ASSERT_FALSE(blocked.hasValue());
  const auto* writeFailure = std::get_if<ClaudeSettingsFile::WriteFailure>(&blocked.error());
  ASSERT_NE(writeFailure, nullptr);
  EXPECT_EQ(writeFailure->step, ClaudeSettingsFile::WriteFailure::Step::createDirectory);
  EXPECT_EQ(writeFailure->system.code, ENOTDIR);
}

// Finds temporary files of settings.json by their name prefix; rfind with position 0 matches at
// the start alone. directory_iterator gives no fixed order, so the callers expect at most one
// file.
std::vector<std::string> leftovers(const std::string& directory) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".settings.json.tmp-", 0) == 0) found.push_back(entry.path().string());
  }
  return found;
}

// Another program writing the settings file while an edit is under way
// (between the edit's read and its rename), the way each kind of writer
// does it.
struct OtherWriter {
  const char* name;
  std::optional<std::string> before;  // none: no file yet
  std::string after;
  bool inPlace;  // an editor that rewrites the file itself rather than renaming a new one over it
};

const std::vector<OtherWriter> otherWriters = {
    {"renames a new file over it", "{\n  \"model\": \"opus\"\n}\n", "{\n  \"model\": \"sonnet\"\n}\n", false},
    // Same size, same file, most likely the same modification time: only
    // the bytes tell.
    {"rewrites it in place", "{\n  \"model\": \"opus1\"\n}\n", "{\n  \"model\": \"opus2\"\n}\n", true},
    {"creates it", std::nullopt, "{\"model\": \"haiku\"}", false},
};

void writeAsOther(const std::string& path, const std::string& bytes, bool inPlace) {
  // r+ neither truncates the file nor gives it a new inode, so the new bytes must be no shorter
  // than the old, or a tail of the old would stay. opus1 and opus2 keep the lengths equal.
  if (inPlace) {
    FILE* file = std::fopen(path.c_str(), "r+");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
  } else {
    ASSERT_TRUE(platform::writeFileAtomically(path + ".other", bytes).hasValue());
    ASSERT_EQ(::rename((path + ".other").c_str(), path.c_str()), 0);
  }
}

// Our change, "hooks": {"a": 1}, through either way of editing; `meanwhile`
// runs inside each run of the body, after the file was read.
Expected<Change, ClaudeSettingsFile::Error> changeWhile(const ClaudeSettingsFile& file, bool byValue,
                                                        const std::function<void()>& meanwhile) {
  // Both bodies call meanwhile first, when the editor or the parsed value already holds the old
  // content. What the other writer puts down is therefore missing from this run and is kept by
  // running the body again.
  if (byValue) {
    return file.update([&](Json& settings) {
      meanwhile();
      settings["hooks"]["a"] = 1;
      return SettingsResult(SettingsEdited{});
    });
  }
  return file.edit([&](JSONTextEditor& editor) {
    meanwhile();
    return editor.set("a", 1, "hooks");
  });
}

TEST(ClaudeSettingsFile, AChangeMadeMeanwhileIsKeptAndTheEditIsMadeAgainOnIt) {
  for (const bool byValue : {false, true}) {
    for (const OtherWriter& other : otherWriters) {
      SCOPED_TRACE(std::string(other.name) + (byValue ? ", update" : ", edit"));
      TemporaryDirectory dir;
      const std::string path = dir / "settings.json";
      if (other.before) dir.write("settings.json", *other.before);
      ClaudeSettingsFile file(path);
      int runs = 0;
      const auto done = changeWhile(file, byValue, [&] {
        // Interferes in the first run and then stays quiet, so the second finds the file unchanged
        // since its read and lands: two runs exactly.
        if (++runs == 1) writeAsOther(path, other.after, other.inPlace);
      });
      ASSERT_TRUE(done.hasValue());
      EXPECT_EQ(*done, Change::written);
      EXPECT_EQ(runs, 2);
      Json expected = *json::parse(other.after);
      expected["hooks"]["a"] = 1;
      EXPECT_EQ(json::parse(contents(path)), expected);
      EXPECT_TRUE(leftovers(dir.path()).empty());
    }
  }
}

TEST(ClaudeSettingsFile, AnEditThatNeverLandsFailsAndLeavesTheOtherWritersFile) {
  for (const bool byValue : {false, true}) {
    SCOPED_TRACE(byValue);
    TemporaryDirectory dir;
    const std::string path = dir.write("settings.json", "{}");
    ClaudeSettingsFile file(path);
    int runs = 0;
    const auto done = changeWhile(file, byValue, [&] {
      // A new number in each run makes the file differ from what that run read, so no attempt can
      // land. The file ends up with the number of the last run, which equals the number of
      // attempts allowed.
      writeAsOther(path, "{\"run\": " + std::to_string(++runs) + "}", false);
    });
    ASSERT_FALSE(done.hasValue());
    EXPECT_EQ(std::get<ClaudeSettingsFile::WriteFailure>(done.error()),
              (ClaudeSettingsFile::WriteFailure{ClaudeSettingsFile::WriteFailure::Step::changedMeanwhile,
                                                {"rename", EAGAIN}}));
    EXPECT_EQ(runs, ClaudeSettingsFile::Limits::standard.attempts);
    EXPECT_EQ(contents(path), "{\"run\": " + std::to_string(runs) + "}");
    EXPECT_TRUE(leftovers(dir.path()).empty());
  }
}

// A writer killed half-way leaves its temporary file; the next edit removes
// it, while the temporary file of a writer that still runs stays.
TEST(ClaudeSettingsFile, TheNextEditRemovesWhatAKilledWriterLeft) {
  TemporaryDirectory dir;
  const std::string path = dir.write("settings.json", "{\"model\": \"opus\"}");
  // 65536 bytes, well past the 4096 at which the child is killed, so it dies while writing its
  // temporary file.
  const std::string big(1 << 16, 'x');
  ClaudeSettingsFile file(path);
  ASSERT_TRUE(file.edit(setting("first", 1, "env")).hasValue());  // the backup is taken
  const int killed = testing::forkRunning([&] {
    testing::killWhenAFileGrowsPast(4096);
    return file.edit(setting("blob", big, "env")).hasValue() ? 0 : 1;
  });
  ASSERT_EQ(testing::reapKillingSignal(killed), SIGKILL);
  ASSERT_EQ(leftovers(dir.path()).size(), 1u);
  // Named with the id of this process, which is running, so the cleanup has to take it for a live
  // writer's file. The child has been reaped above and runs no more.
  const std::string live = dir.write(".settings.json.tmp-" + std::to_string(::getpid()) + "-abcdefghij", "");

  ASSERT_TRUE(file.edit(setting("second", 2, "env")).hasValue());
  EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{live});
  // There is no blob, because the killed edit did not reach the settings file.
  EXPECT_EQ(json::parse(contents(path)), Json::parse(R"({"model": "opus", "env": {"first": 1, "second": 2}})"));
}

// The writer is stopped by the file-size limit (SIGXFSZ) after `limit` bytes
// of its temporary file: killed in the middle of writing, or after it.
TEST(ClaudeSettingsFile, AWriterKilledWhileWritingLeavesTheOldOrTheNewFileWhole) {
  const std::string original = "{\n  \"model\": \"opus\",\n  \"env\": {\"TOKEN\": \"secret\"}\n}\n";
  const std::string big(1 << 20, 'x');
  struct Case {
    rlim_t limit;
    bool finishes;
  };
  // The new file is a little over 1 MiB, so 65536 bytes stop it part-way, while 8u << 20, which is
  // 8 MiB, leaves room to finish.
  for (const Case& each : {Case{65536, false}, Case{8u << 20, true}}) {
    SCOPED_TRACE(each.limit);
    TemporaryDirectory dir;
    const std::string path = dir.write("settings.json", original);
    ASSERT_TRUE(testing::changeMode(path, 0640));
    ClaudeSettingsFile file(path);
    const int child = testing::forkRunning([&] {
      // SIGXFSZ dumps core by default; a limit of zero keeps the killed child from leaving a core
      // file.
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      const rlimit size{each.limit, each.limit};
      ::setrlimit(RLIMIT_FSIZE, &size);
      return file.edit(setting("blob", big, "env")).hasValue() ? 0 : 1;
    });
    const int status = testing::reap(child);
    const std::string now = contents(path);
    EXPECT_EQ(modeOf(path), 0640u);
    if (each.finishes) {
      EXPECT_EQ(status, 0);
      // The 16 are what the new member adds around its value: a comma, a line break, four spaces,
      // "blob" with its quotes, a colon and a space, and the two quotes of the value, so 1 + 1 + 4
      // + 6 + 2 + 2.
      EXPECT_EQ(now.size(), original.size() + big.size() + 16);
      EXPECT_TRUE(leftovers(dir.path()).empty());
    } else {
      EXPECT_EQ(status, -1);  // killed
      EXPECT_EQ(now, original);
      // The half-written file was never readable by more than the old file.
      const auto halfWritten = leftovers(dir.path());
      ASSERT_EQ(halfWritten.size(), 1u);
      // A write that crosses the limit is cut off at it and the next one raises the signal, so the
      // file holds exactly 65536 bytes.
      EXPECT_EQ(contents(halfWritten[0]).size(), each.limit);
      EXPECT_EQ(modeOf(halfWritten[0]), 0640u);
    }
    // The original is far smaller than either limit, so the backup is whole in both cases.
    EXPECT_EQ(contents(path + ".lumbra-backup"), original);
  }
}

}  // namespace claudeSettingsFileTests
}  // namespace
}  // namespace vessamire
