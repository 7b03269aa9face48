/*
 * Runs the store against real files in temporary folders and checks both what it returns and what
 * is left on disk. Loads are tried on missing, usable and unusable files, and saves on folders
 * where such files still lie. The caller passes in the time, and a set-aside name carries its
 * second, so the tests choose whether a name is taken or free by moving the time a fraction or a
 * whole second. The rule behind many of the cases is that an unusable file is renamed before a
 * save takes its place, and that the save fails when it cannot be renamed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Files.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"
#include "Unlocks/VessamireStore.h"
#include "UnlockEngineTestSupport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace vessamireStoreTests {

using namespace unlockstest;
using Store = VessamireStore;
using testing::TemporaryDirectory;

// 7 March 2026, 14:05:09 UTC.
const Time march7 = at("2026-03-07T14:05:09Z");

// A failed read becomes the text "<missing>", so a comparison fails and prints it instead of
// reaching into an empty result.
std::string read(const std::string& path) { return platform::readFile(path).value_or("<missing>"); }
// Asks about the entry itself without following links, so a dangling link counts as existing.
bool exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

TEST(VessamireStore, NamesAndDefaultDirectory) {
  // Number 0 gives the plain name; from 1 on the number is appended after the time.
  EXPECT_EQ(Store::setAsideName(march7, 0), "vessamire.unreadable-20260307-140509.json");
  EXPECT_EQ(Store::setAsideName(march7, 1), "vessamire.unreadable-20260307-140509-1.json");
  // The fraction of a second is cut off, not rounded up: 14:05:09.999 still gives 140509.
  EXPECT_EQ(Store::setAsideName(march7 + 0.999, 99), "vessamire.unreadable-20260307-140509-99.json");
  EXPECT_EQ(Store("/d").filePath(), "/d/vessamire.json");
  EXPECT_EQ(Store::defaultDirectory({{"XDG_DATA_HOME", "/data"}}, "/home/u"), "/data/Vessamire");
  // A relative XDG_DATA_HOME is passed over as if it were unset, so the folder never depends on
  // the working directory.
  EXPECT_EQ(Store::defaultDirectory({{"XDG_DATA_HOME", "relative"}}, "/home/u"), "/home/u/.local/share/Vessamire");
  EXPECT_EQ(Store::defaultDirectory({}, "/home/u"), "/home/u/.local/share/Vessamire");
}

TEST(VessamireStore, MissingFileGivesTheStarterStateOfNow) {
  TemporaryDirectory directory;
  Store store(directory.path());
  const auto loaded = store.load(standardEngine(), march7);
  EXPECT_EQ(loaded.source, Store::Source(Store::Missing{}));
  EXPECT_EQ(loaded.state, standardEngine().starterState(march7));
  EXPECT_EQ(loaded.state.installedAt, march7);
  // The starter state is only returned; loading from an empty folder writes nothing.
  EXPECT_FALSE(exists(store.filePath()));
}

TEST(VessamireStore, UnusableFilesAreMovedAsideWithTheirReason) {
  // This parses as JSON and has the known version, but its state lacks the pieces, so it gets past
  // the version check and fails as a state.
  const std::string stateWithoutPieces =
      R"({"schemaVersion": 1, "state": {"achievements": [], "countedMilestones": {}, "history": null, "stats": null,
          "progress": {"codePushed": 1}}})";
  struct Case {
    std::string bytes;
    Store::UnusableReason reason;
  };
  // The version is judged before the state: version 2 with a state of unknown shape is reported as
  // version 2, and version 0 needs no state at all. A version that is absent or is a string is
  // Corrupt, as is version 1 without a state.
  const std::vector<Case> cases = {
      {R"({"schemaVersion": 2, "state": {"whatever": "comes next"}})", Store::UnsupportedSchemaVersion{2}},
      {R"({"schemaVersion": 0})", Store::UnsupportedSchemaVersion{0}},
      {"not json at all", Store::Corrupt{}},
      {"", Store::Corrupt{}},
      {stateWithoutPieces, Store::Corrupt{}},
      {R"({"state": {}})", Store::Corrupt{}},
      {R"({"schemaVersion": "1", "state": {}})", Store::Corrupt{}},
      {R"({"schemaVersion": 1})", Store::Corrupt{}},
      {R"([1])", Store::Corrupt{}},
  };
  for (const Case& c : cases) {
    // Each case needs its own folder: all load at the same time, so in a shared one the second
    // case would find the plain name taken and get the suffix 1.
    TemporaryDirectory directory;
    Store store(directory.path());
    directory.write("vessamire.json", c.bytes);
    const auto loaded = store.load(standardEngine(), march7);
    const std::string aside = directory / "vessamire.unreadable-20260307-140509.json";
    EXPECT_EQ(loaded.source, Store::Source(Store::Unusable{c.reason, aside})) << c.bytes;
    EXPECT_EQ(loaded.state, standardEngine().starterState(march7));
    // The bytes must survive exactly, the empty file included, since this is now the only copy.
    EXPECT_EQ(read(aside), c.bytes);
    EXPECT_FALSE(exists(store.filePath()));
  }
}

// A file that cannot be read (here a folder under the file's name; root
// reads files of any mode) is corrupt and moved aside all the same.
TEST(VessamireStore, UnreadableFileIsCorrupt) {
  TemporaryDirectory directory;
  Store store(directory.path());
  // Writing below this path makes vessamire.json a folder, which no read can open as a file.
  directory.write("vessamire.json/inside", "kept");
  const auto loaded = store.load(standardEngine(), march7);
  const std::string aside = directory / "vessamire.unreadable-20260307-140509.json";
  EXPECT_EQ(loaded.source, Store::Source(Store::Unusable{Store::Corrupt{}, aside}));
  // The folder was renamed as a whole, so its content is found under the new name.
  EXPECT_EQ(read(aside + "/inside"), "kept");
}

TEST(VessamireStore, TwoSetAsidesInOneSecondGetTheSuffixOne) {
  TemporaryDirectory directory;
  Store store(directory.path());
  directory.write("vessamire.json", "first");
  (void)store.load(standardEngine(), march7);
  directory.write("vessamire.json", "second");
  // Half a second later the time still reads 14:05:09, so the plain name is taken by "first" and
  // the next number is used.
  const auto loaded = store.load(standardEngine(), march7 + 0.5);
  const std::string aside = directory / "vessamire.unreadable-20260307-140509-1.json";
  EXPECT_EQ(std::get<Store::Unusable>(loaded.source).keptAt, aside);
  EXPECT_EQ(read(directory / "vessamire.unreadable-20260307-140509.json"), "first");
  EXPECT_EQ(read(aside), "second");
}

// The user's only copy must survive: with every name taken the file stays,
// and no save replaces it until it could be moved.
TEST(VessamireStore, FileThatCannotBeMovedIsNeverSavedOver) {
  TemporaryDirectory directory;
  // Numbers 0 to 99 are all the names the store tries for one second; with them taken, the load
  // below reports no place where the file was kept.
  for (int n = 0; n < 100; ++n) directory.write(Store::setAsideName(march7, n), "taken");
  const std::string original = R"({"schemaVersion": 2, "state": {"pieces": "newer"}})";
  directory.write("vessamire.json", original);
  Store store(directory.path());
  const auto loaded = store.load(standardEngine(), march7);
  EXPECT_EQ(loaded.source, Store::Source(Store::Unusable{Store::UnsupportedSchemaVersion{2}, std::nullopt}));
  EXPECT_EQ(read(store.filePath()), original);

  // 14:05:09.2 falls in the same second, so the save meets the same hundred taken names and stops
  // before it writes.
  const auto saved = store.save(loaded.state, march7 + 0.2);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().step, Store::SaveFailure::Step::setAside);
  EXPECT_EQ(saved.error().failure.code, EEXIST);
  EXPECT_EQ(read(store.filePath()), original);
  // The taken names are untouched as well.
  EXPECT_EQ(read(directory / Store::setAsideName(march7, 0)), "taken");

  // A second later a name is free: the save moves the old file first.
  ASSERT_TRUE(store.save(loaded.state, march7 + 1));
  // 14:05:09 plus one second gives 140510, and the file moved there is the original, not the newly
  // saved state.
  EXPECT_EQ(read(directory / "vessamire.unreadable-20260307-140510.json"), original);
  EXPECT_EQ(read(store.filePath()), Store::encode(loaded.state));
  // The file is now one the store wrote itself, so this save replaces it directly and sets nothing
  // aside under 140511.
  ASSERT_TRUE(store.save(loaded.state, march7 + 2));
  EXPECT_FALSE(exists(directory / "vessamire.unreadable-20260307-140511.json"));
}

// An app may hold a second store value on the same folder that never
// loaded: its save must protect an unusable file as the loading store
// does, whoever loaded last.
TEST(VessamireStore, AStoreThatDidNotLoadSetsAnUnusableFileAsideBeforeSaving) {
  // One example for each way to be unusable: a newer version, text that is not JSON, and a known
  // version with an incomplete state.
  const std::vector<std::string> unusable = {
      R"({"schemaVersion": 2, "state": {"pieces": "newer"}})",
      "not json at all",
      R"({"schemaVersion": 1, "state": {"achievements": []}})",
  };
  // Saved as a state, or as the bytes a caller encoded while it held the state.
  for (const std::string& original : unusable) {
    // Both ways of saving are run with a free name and with none, which makes four runs for each
    // file.
    for (const auto& [nameFree, encoded] : {std::pair{true, false}, std::pair{false, false}, std::pair{true, true},
                                            std::pair{false, true}}) {
      SCOPED_TRACE(original + (nameFree ? ", a name is free" : ", every name is taken") +
                   (encoded ? ", encoded" : ""));
      TemporaryDirectory directory;
      for (int n = 0; n < 100; ++n) directory.write(Store::setAsideName(march7, n), "taken");
      directory.write("vessamire.json", original);
      // This load happens in the second whose names are all taken, so it has to leave the file in
      // place. That sets the scene for the other store, which needs an unusable file still under
      // the main name.
      Store loading(directory.path());
      const auto loaded = loading.load(standardEngine(), march7);
      ASSERT_TRUE(std::holds_alternative<Store::Unusable>(loaded.source));
      ASSERT_EQ(read(loading.filePath()), original);

      // This store has seen no load, so it cannot rely on a remembered result and has to judge the
      // file on disk when it saves.
      const Store other(directory.path());
      // One second on, the names are new and free; half a second on, they are the hundred taken
      // ones.
      const Time now = nameFree ? march7 + 1 : march7 + 0.5;
      const auto saved =
          encoded ? other.saveEncoded(Store::encode(loaded.state), now) : other.save(loaded.state, now);
      if (nameFree) {
        ASSERT_TRUE(saved);
        // The name comes from the time of the save, not from that of the earlier load.
        EXPECT_EQ(read(directory / Store::setAsideName(now, 0)), original);
        EXPECT_EQ(read(other.filePath()), Store::encode(loaded.state));
      } else {
        ASSERT_FALSE(saved);
        // The error names the system call and its code: the rename refuses an existing target with
        // EEXIST instead of replacing it.
        EXPECT_EQ(saved.error(), (Store::SaveFailure{Store::SaveFailure::Step::setAside, {"renameat2", EEXIST}}));
        EXPECT_EQ(read(other.filePath()), original);
      }
    }
  }
}

// A save killed in the middle of writing leaves the old file whole and its
// temporary file, which the next save removes.
TEST(VessamireStore, TheNextSaveRemovesWhatAKilledSaveLeft) {
  TemporaryDirectory directory;
  const Store store(directory.path());
  VessamireState state = standardEngine().starterState(march7);
  ASSERT_TRUE(store.save(state, march7));
  const std::string before = read(store.filePath());
  // 65536 characters take the encoded state far past the 4096 bytes allowed below, so the kill
  // comes while the file is still being written.
  state.achievements[0].detail = std::string(1 << 16, 'x');
  // The save runs in a child process because the signal ends the whole process; the test itself
  // has to live on to look at the folder.
  const int child = testing::forkRunning([&] {
    testing::killWhenAFileGrowsPast(4096);
    return store.save(state, march7).hasValue() ? 0 : 1;
  });
  // SIGKILL cannot be caught, so no cleanup code ran in the child. Any other ending would mean the
  // save was not interrupted.
  ASSERT_EQ(testing::reapKillingSignal(child), SIGKILL);
  EXPECT_EQ(read(store.filePath()), before);
  // The temporary name contains the process id of the saver, which ties the leftover to this
  // child.
  const std::string prefix = ".vessamire.json.tmp-" + std::to_string(child) + "-";
  // Reads the folder anew at each call, so the same check serves before and after the next save.
  // Finding the prefix at position 0 means the name starts with it.
  const auto temporaries = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
      const std::string name = entry.path().filename();
      if (name.rfind(".vessamire.json.tmp-", 0) == 0) found.push_back(name);
    }
    return found;
  };
  ASSERT_EQ(temporaries().size(), 1u);
  EXPECT_EQ(temporaries()[0].rfind(prefix, 0), 0u);

  // The parent has another process id than the one in the leftover's name, so the cleanup must
  // reach beyond the saver's own temporary files.
  ASSERT_TRUE(store.save(state, march7 + 1));
  EXPECT_TRUE(temporaries().empty());
  EXPECT_EQ(store.load(standardEngine(), march7 + 2).state, state);
}

// The link's target does not exist, so a check that follows links would call the name free. The
// store has to go on to number 1.
TEST(VessamireStore, SetAsideNeverReplacesAFileThatAppearsUnderItsName) {
  TemporaryDirectory directory;
  // A dangling link counts as taken too: the move must not replace it.
  ASSERT_EQ(::symlink("nowhere", (directory / Store::setAsideName(march7, 0)).c_str()), 0);
  directory.write("vessamire.json", "broken");
  Store store(directory.path());
  const auto loaded = store.load(standardEngine(), march7);
  EXPECT_EQ(std::get<Store::Unusable>(loaded.source).keptAt, directory / Store::setAsideName(march7, 1));
  EXPECT_TRUE(std::filesystem::is_symlink(directory / Store::setAsideName(march7, 0)));
}

TEST(VessamireStore, SaveCreatesTheDirectoryAndWritesPrettySortedEscapedJson) {
  TemporaryDirectory directory;
  // None of the three nested folders exists yet; the save has to create them all.
  Store store(directory / "deep/er/Vessamire");
  VessamireState state = standardEngine().starterState(march7);
  state.achievements[0].detail = "Welcome home, to a/b";
  ASSERT_TRUE(store.save(state, march7));
  const std::string bytes = read(store.filePath());
  // Comparing the start of the file pins the layout: two spaces of indent, a space on both sides
  // of the colon, and keys in sorted order, with "schemaVersion" before "state".
  EXPECT_EQ(bytes.rfind("{\n  \"schemaVersion\" : 1,\n  \"state\" : {\n    \"achievements\" : [", 0), 0u) << bytes;
  EXPECT_NE(bytes.find(R"("Welcome home, to a\/b")"), std::string::npos);
  for (const char* key : {"\"countedMilestones\"", "\"history\"", "\"installedAt\"", "\"pieces\"", "\"stats\""}) {
    EXPECT_NE(bytes.find(key), std::string::npos) << key;
  }
  // For a starter state these two keys are left out altogether, not written as null.
  EXPECT_EQ(bytes.find("\"offerings\""), std::string::npos);
  EXPECT_EQ(bytes.find("\"desk\""), std::string::npos);
}

TEST(VessamireStore, SaveIntoAPlaceThatIsNoDirectoryFails) {
  TemporaryDirectory directory;
  directory.write("blocker", "a file");
  // A path component is a regular file, so no folder can be made below it and the save ends at its
  // first step.
  Store store(directory / "blocker/Vessamire");
  const auto saved = store.save(VessamireState(), march7);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().step, Store::SaveFailure::Step::createDirectory);
}

TEST(VessamireStore, SavedStateLoadsBackEqual) {
  TemporaryDirectory directory;
  Store store(directory.path());
  const UnlockEngine engine = standardEngine();
  VessamireState state = engine.starterState(march7);
  // Five pushes a minute apart, from 0 to 240 seconds, give the state more content than the
  // starter state has.
  for (int i = 0; i < 5; ++i) {
    (void)engine.apply(push("p" + std::to_string(i), march7 + 60 * i, "claude-code:s"), state, nullptr, march7 + 600);
  }
  // The slash is in a key here, so escaping has to survive the round trip in keys as well as in
  // values.
  state.ledger->projects["x/y"] = MilestoneCounts(1, 0, 0);
  ASSERT_TRUE(store.save(state, march7 + 600));
  const auto loaded = store.load(engine, march7 + 700);
  EXPECT_EQ(loaded.source, Store::Source(Store::FromFile{}));
  // The load runs 100 seconds after the save and still changes nothing, because the install time
  // is set and no unlock is due.
  EXPECT_EQ(loaded.state, state);
}

TEST(VessamireStore, LoadedStateWithoutInstallTimeGetsNowAndIsReconciled) {
  TemporaryDirectory directory;
  Store store(directory.path());
  const UnlockEngine engine = standardEngine();
  VessamireState state = engine.starterState(std::nullopt);
  state.stats.pushes = 1;  // due: "ship-it" and its bed
  // Takes the laptop out of the state, so that the load has to put it back.
  std::erase_if(state.pieces, [](const auto& placed) { return placed.pieceID == "laptop"; });
  // Writes the encoded bytes directly, so what the load finds is the state with its gaps and no
  // save comes in between.
  directory.write("vessamire.json", Store::encode(state));
  const auto loaded = store.load(engine, march7);
  EXPECT_EQ(loaded.source, Store::Source(Store::FromFile{}));
  EXPECT_EQ(loaded.state.installedAt, march7);
  // The state holds no time for the overdue achievement, so it is dated with the time of the load.
  EXPECT_EQ(loaded.state.earned("ship-it")->earnedAt, march7);
  EXPECT_TRUE(loaded.state.isUnlocked("bed"));
  EXPECT_TRUE(loaded.state.isUnlocked("laptop"));
}

TEST(VessamireStore, ReaderAcceptsBothFormsOfASlash) {
  VessamireState state = standardEngine().starterState(march7);
  state.achievements[0].detail = "a/b";
  std::string bytes = Store::encode(state);
  ASSERT_NE(bytes.find("a\\/b"), std::string::npos);
  EXPECT_EQ(Store::decode(bytes).value(), state);
  // JSON allows a slash with or without the backslash. The four characters a\/b become the three
  // of a/b, and both texts must decode to the same state.
  bytes.replace(bytes.find("a\\/b"), 4, "a/b");
  EXPECT_EQ(Store::decode(bytes).value(), state);
}

}  // namespace vessamireStoreTests
}  // namespace
}  // namespace vessamire
