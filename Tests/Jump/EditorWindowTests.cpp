// The editor window that shows a session: the route over open folders,
// the user data directory named on a command line, and the open folders
// read from real editor state files (fixtures, and one written into a
// user data directory of a temporary tree with a symbolic link in it).
#include "Jump/EditorWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Platform/Files.h"
#include "ProcessTables.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace editorWindowTests {

using EditorWindow::Application;
using EditorWindow::Folder;
using EditorWindow::Outcome;
using EditorWindow::Route;
using testing::runningProcess;

// Stands for the editor in the tests that are not about which application is asked.
constexpr const char* vscode = "com.microsoft.VSCode";

// The fixtures beside this file, found through the source directory that
// ctest names (the compiler may record this file's path relative).
std::string fixture(const std::string& name) {
  // With the variable unset, the path falls back to __FILE__, which leads to the fixtures only if
  // it is absolute or fits the working directory.
  const char* root = std::getenv("VESSAMIRE_SOURCE_DIR");
  const std::filesystem::path source =
      root ? std::filesystem::path(root) / "Tests/Jump" : std::filesystem::path(__FILE__).parent_path();
  const auto bytes = platform::readFile((source / "Fixtures/EditorState" / name).string());
  // An ASSERT can't be used in a function that returns a value. The check matters because the
  // empty text returned instead also parses to no list, so the fixture expected to give none would
  // pass without its file.
  EXPECT_TRUE(bytes) << name;
  return bytes.value_or("");
}

// A resolver that follows no links, for tests where the paths should be compared as written.
std::string unchanged(const std::string& path) { return path; }

// A Route holds either a folder to open or an application with the reason no folder was chosen.
// These two helpers build the expected value in each form.
Route folder(std::string path) { return {Folder{std::move(path)}}; }
Route application(Outcome outcome) { return {Application{outcome}}; }

TEST(EditorWindow, OutcomeRawValuesAreTheCaseNames) {
  // Turns each case into its raw value and back, so two cases sharing a raw value would fail here.
  for (const auto outcome : allCases<Outcome>()) EXPECT_EQ(enumFromRaw<Outcome>(rawValue(outcome)), outcome);
  EXPECT_EQ(rawValue(Outcome::folderNotOpen), "folderNotOpen");
  // The lookup is exact: neither a capital first letter nor an empty string finds a case.
  EXPECT_EQ(enumFromRaw<Outcome>("Opened"), std::nullopt);
  EXPECT_EQ(enumFromRaw<Outcome>(""), std::nullopt);
}

TEST(EditorWindow, RouteTakesTheDeepestOpenFolderHoldingTheDirectory) {
  using Folders = std::optional<std::vector<std::string>>;
  struct Case {
    const char* label;
    std::optional<std::string> bundleID;
    std::optional<std::string> directory;
    // Empty means that the open folders are unknown, and the session's own directory is used. A
    // list with no entries means that no folder is open, which gives folderNotOpen.
    Folders folders;
    Route expected;
  };
  // The parent comes before the child, so taking the first match instead of the deepest would give
  // the wrong folder.
  const Folders work{{"/Users/dev/work", "/Users/dev/work/app"}};
  // The checks run in order: the bundle identifier, then the directory, then the list. That is why
  // "//" gives noDirectory even without a list. Paths are compared by component, so
  // "/Users/dev/work/app" doesn't hold "/Users/dev/work/app2". Extra slashes don't count in the
  // comparison, but the answer keeps the spelling of the list, and on a tie that of the first
  // entry.
  const std::vector<Case> cases{
      {"no bundle identifier", std::nullopt, "/Users/dev/work", work, application(Outcome::notAnEditor)},
      {"a terminal", "com.apple.Terminal", "/Users/dev/work", work, application(Outcome::notAnEditor)},
      {"another editor family", "dev.zed.Zed", "/Users/dev/work", work, application(Outcome::notAnEditor)},
      {"no directory", vscode, std::nullopt, work, application(Outcome::noDirectory)},
      {"the root directory", vscode, "/", work, application(Outcome::noDirectory)},
      {"only slashes", vscode, "//", std::nullopt, application(Outcome::noDirectory)},
      {"no folder list", vscode, "/Users/dev/work/app/src/", std::nullopt, folder("/Users/dev/work/app/src/")},
      {"deepest folder wins", vscode, "/Users/dev/work/app/src", work, folder("/Users/dev/work/app")},
      {"the folder itself", vscode, "/Users/dev/work/app", work, folder("/Users/dev/work/app")},
      {"components, not text prefixes", vscode, "/Users/dev/work/app2",
       Folders{{"/Users/dev/work/app", "/Users/dev/work/app2x"}}, application(Outcome::folderNotOpen)},
      {"parent of a folder is not inside it", vscode, "/Users/dev", work, application(Outcome::folderNotOpen)},
      {"empty list", vscode, "/Users/dev/work", Folders{std::vector<std::string>{}},
       application(Outcome::folderNotOpen)},
      {"the root folder never qualifies", vscode, "/Users/dev", Folders{{"/"}}, application(Outcome::folderNotOpen)},
      {"answered as listed", vscode, "/Users/dev/work/app", Folders{{"/Users//dev/work/"}}, folder("/Users//dev/work/")},
      {"first listed wins a tie", vscode, "/Users/dev/work/app", Folders{{"/Users/dev/work/", "/Users/dev/work"}},
       folder("/Users/dev/work/")},
      {"VSCodium", "com.vscodium", "/Users/dev/work/app", work, folder("/Users/dev/work/app")},
      {"Cursor", "com.todesktop.230313mzl4w4u92", "/Users/dev/work/x", work, folder("/Users/dev/work")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditorWindow::route(c.bundleID, c.directory, c.folders, unchanged), c.expected) << c.label;
  }
}

TEST(EditorWindow, RouteResolvesLinksOnBothSides) {
  // /Users/dev/link points at /Volumes/data/work; the editor lists the link.
  const auto resolve = [](const std::string& path) {
    const std::string link = "/Users/dev/link";
    // Swaps the link for its target and keeps the rest, so "/Users/dev/link/app" becomes
    // "/Volumes/data/work/app". Other paths come back unchanged.
    return path.starts_with(link) ? "/Volumes/data/work" + path.substr(link.size()) : path;
  };
  // Here the folder needs resolving: the link becomes "/Volumes/data/work", which holds the
  // session. The answer is still the link as the editor lists it.
  EXPECT_EQ(EditorWindow::route(vscode, "/Volumes/data/work/app", std::vector<std::string>{"/Users/dev/link"}, resolve),
            folder("/Users/dev/link"));
  // Here the session's directory needs resolving, and it becomes "/Volumes/data/work/app".
  EXPECT_EQ(EditorWindow::route(vscode, "/Users/dev/link/app", std::vector<std::string>{"/Volumes/data"}, resolve),
            folder("/Volumes/data"));
  // As text the session lies in "/Users/dev", but its real path does not, and the real path
  // decides.
  EXPECT_EQ(EditorWindow::route(vscode, "/Users/dev/link/app", std::vector<std::string>{"/Users/dev"}, resolve),
            application(Outcome::folderNotOpen));
}

TEST(EditorWindow, RouteWithoutAResolverComparesThePathsAsGiven) {
  // Holds no function to call, so route has to test for that before it resolves a path.
  const EditorWindow::LinkResolver none;
  EXPECT_EQ(EditorWindow::route(vscode, "/Users/dev/work/app", std::vector<std::string>{"/Users/dev/work"}, none),
            folder("/Users/dev/work"));
  EXPECT_EQ(EditorWindow::route(vscode, "/Users/dev/work/app", std::vector<std::string>{"/Users/dev/other"}, none),
            application(Outcome::folderNotOpen));
}

// The option has a joined form, with "=", and a separate form, with the path as the next argument.
// The joined form counts in the editor and in its direct children, the separate form in the editor
// alone.
TEST(EditorWindow, UserDataDirectoryFromTheCommandLines) {
  constexpr int32_t editor = 400;
  struct Case {
    const char* label;
    std::vector<RunningProcess> processes;
    std::optional<std::string> expected;
  };
  // A relative path in the joined form is skipped and the search goes on, so "/data/abs" is found
  // after "data". Processes are taken in table order, so a child listed before the editor wins.
  // The first argument is the program's own name and is not searched.
  const std::vector<Case> cases{
      {"joined form in the editor", {runningProcess(editor, 1, "Code", {"Code", "--user-data-dir=/data/code"})},
       "/data/code"},
      {"separate form in the editor", {runningProcess(editor, 1, "Code", {"Code", "--user-data-dir", "/data/code"})},
       "/data/code"},
      {"joined form in a child",
       {runningProcess(editor, 1, "Code"),
        runningProcess(401, editor, "Code Helper", {"Code Helper", "--user-data-dir=/data/child"})},
       "/data/child"},
      {"separate form in a child does not count",
       {runningProcess(editor, 1, "Code"),
        runningProcess(401, editor, "Code Helper", {"Code Helper", "--user-data-dir", "/data/child"})},
       std::nullopt},
      {"relative joined form is ignored",
       {runningProcess(editor, 1, "Code", {"Code", "--user-data-dir=data", "--user-data-dir=/data/abs"})}, "/data/abs"},
      {"separate form at the end", {runningProcess(editor, 1, "Code", {"Code", "--user-data-dir"})}, std::nullopt},
      {"separate form with a relative path", {runningProcess(editor, 1, "Code", {"Code", "--user-data-dir", "data"})},
       std::nullopt},
      {"argv[0] is not an argument", {runningProcess(editor, 1, "Code", {"--user-data-dir=/data/zero"})},
       std::nullopt},
      {"a grandchild does not count",
       {runningProcess(editor, 1, "Code"), runningProcess(401, editor, "Code Helper"),
        runningProcess(402, 401, "node", {"node", "--user-data-dir=/data/grand"})},
       std::nullopt},
      {"table order decides",
       {runningProcess(401, editor, "Code Helper", {"Code Helper", "--user-data-dir=/data/first"}),
        runningProcess(editor, 1, "Code", {"Code", "--user-data-dir", "/data/second"})},
       "/data/first"},
      {"another application", {runningProcess(500, 1, "Code", {"Code", "--user-data-dir=/data/other"})},
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditorWindow::userDataDirectory(editor, ProcessTable{.processes = c.processes}), c.expected) << c.label;
  }
}

TEST(EditorWindow, StateFileBesideTheUserDataDirectory) {
  // One trailing slash is absorbed before the rest is appended. Of two slashes one remains, which
  // gives the doubled slash in the last line; a file path with it still names the same file.
  EXPECT_EQ(EditorWindow::stateFile("/data/code"), "/data/code/User/globalStorage/storage.json");
  EXPECT_EQ(EditorWindow::stateFile("/data/code/"), "/data/code/User/globalStorage/storage.json");
  EXPECT_EQ(EditorWindow::stateFile("/data/code//"), "/data/code//User/globalStorage/storage.json");
}

TEST(EditorWindow, OpenFoldersOfARealStateFile) {
  // The last active window first; remote windows (even with a null
  // authority), workspaces, other schemes, malformed escapes and repeats
  // add nothing; escapes are decoded and a trailing "/" dropped.
  EXPECT_EQ(EditorWindow::openFolders(fixture("code-storage.json")),
            (std::vector<std::string>{"/Users/dev/work/app", "/Users/dev/work",
                                      "/Users/dev/My Projects/\xE6\x97\xA5\xE6\x9C\xAC"}));
  // An empty list and no list must stay apart, because route answers the first with folderNotOpen
  // and the second with the session's own directory.
  EXPECT_EQ(EditorWindow::openFolders(fixture("empty-window.json")), std::vector<std::string>{});
  EXPECT_EQ(EditorWindow::openFolders(fixture("opened-not-objects.json")),
            std::vector<std::string>{"/Users/dev/first"});
  EXPECT_EQ(EditorWindow::openFolders(fixture("no-windows-state.json")), std::nullopt);
}

TEST(EditorWindow, OpenFoldersOfOddStates) {
  using Folders = std::optional<std::vector<std::string>>;
  struct Case {
    const char* label;
    std::string state;
    // No list is expected when the text is not a JSON object or has no windowsState. Once that
    // object exists, unusable entries are left out and the result is at worst an empty list.
    Folders expected;
  };
  const std::vector<Case> cases{
      {"not JSON", "windowsState", std::nullopt},
      {"empty", "", std::nullopt},
      {"top level array", R"([{"windowsState":{}}])", std::nullopt},
      {"no windows state", R"({"theme":"vs"})", std::nullopt},
      {"empty windows state", R"({"windowsState":{}})", Folders{std::vector<std::string>{}}},
      {"last active not an object", R"({"windowsState":{"lastActiveWindow":"file:///a"}})",
       Folders{std::vector<std::string>{}}},
      {"folder not a string", R"({"windowsState":{"lastActiveWindow":{"folder":{"path":"/a"}}}})",
       Folders{std::vector<std::string>{}}},
      {"upper-case scheme", R"({"windowsState":{"lastActiveWindow":{"folder":"FILE:///srv/a"}}})",
       Folders{{"/srv/a"}}},
      {"localhost", R"({"windowsState":{"lastActiveWindow":{"folder":"file://localhost/srv/a"}}})",
       Folders{{"/srv/a"}}},
      {"encoded NUL", R"({"windowsState":{"lastActiveWindow":{"folder":"file:///srv/a%00b"}}})",
       Folders{std::vector<std::string>{}}},
      {"encoded invalid UTF-8", R"({"windowsState":{"lastActiveWindow":{"folder":"file:///srv/%FF"}}})",
       Folders{std::vector<std::string>{}}},
      {"relative file path", R"({"windowsState":{"lastActiveWindow":{"folder":"file:srv/a"}}})",
       Folders{std::vector<std::string>{}}},
      {"space not encoded", R"({"windowsState":{"lastActiveWindow":{"folder":"file:///srv/a b"}}})",
       Folders{std::vector<std::string>{}}},
      {"encoded slash and root", R"({"windowsState":{"openedWindows":[{"folder":"file:///"},{"folder":"file:///a%2Fb"}]}})",
       Folders{{"/", "/a/b"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorWindow::openFolders(c.state), c.expected) << c.label;
}

TEST(EditorWindow, FromCommandLineToFolderWindowOnRealFiles) {
  // An editor started with its own user data directory, whose state lists
  // a folder through a symbolic link; the session runs below the real one.
  testing::TemporaryDirectory directory;
  const std::string real = directory / "real/work";
  std::filesystem::create_directories(real + "/app/src");
  // The state file names the link while the session uses the real path, so matching them depends
  // on resolving links.
  std::filesystem::create_directory_symlink(real, directory / "link");
  // The space shows that an argument in the separate form is taken whole.
  const std::string userData = directory / "Code Data";
  // The path goes into the URI without escaping, so the temporary directory's own path must not
  // contain a space or another character that needs it; the folder would then be left out.
  const std::string linkURI = "file://" + directory.path() + "/link";
  directory.write("Code Data/User/globalStorage/storage.json",
                  R"({"windowsState":{"lastActiveWindow":{"folder":")" + linkURI + R"("}}})");

  const ProcessTable table{.processes = {runningProcess(400, 1, "Code", {"Code", "--user-data-dir", userData})},
                           .guiApplicationPIDs = {400}};
  const auto found = EditorWindow::userDataDirectory(400, table);
  // Stops the test if no directory was found, as the value is dereferenced next.
  ASSERT_EQ(found, userData);
  // The added slash takes the path through the trailing slash handling of stateFile on a real
  // file.
  const auto state = platform::readFile(EditorWindow::stateFile(*found + "/"));
  ASSERT_TRUE(state);
  const auto folders = EditorWindow::openFolders(*state);
  // The folder comes back as the link; openFolders does not resolve it.
  ASSERT_EQ(folders, std::vector<std::string>{directory / "link"});

  // Resolves links in the part of the path that exists and accepts a missing tail. Both sides go
  // through it, so a link higher up in the temporary path makes no difference.
  const auto resolve = [](const std::string& path) { return std::filesystem::weakly_canonical(path).string(); };
  // This call and the next differ in the resolver alone, so the change of result comes from
  // following the link.
  EXPECT_EQ(EditorWindow::route(vscode, real + "/app/src", folders, resolve), folder(directory / "link"));
  EXPECT_EQ(EditorWindow::route(vscode, real + "/app/src", folders, unchanged), application(Outcome::folderNotOpen));
}

}  // namespace editorWindowTests
}  // namespace
}  // namespace vessamire
