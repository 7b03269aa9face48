/*
 * Checks the app's global shortcuts from their defaults to what the user is told about them. A
 * stored text becomes a ShortcutChoice, the choice gives the keys in force, clashes finds
 * shortcuts that share keys, and ShortcutStatus turns keys, clash, macOS use and registration
 * result into one state with an optional message. ShortcutMigration works on the stored texts
 * beforehand and names the keys to remove. The tests are tables over plain values, so nothing is
 * registered with the system.
 */
#include "Shortcuts/GlobalShortcut.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Shortcuts/ShortcutStatus.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace globalShortcutTests {

using G = GlobalShortcut;
using M = KeyShortcut::Modifiers;

// Written as UTF-8 bytes, in the order in which displayString puts the modifiers. The three
// defaults share them and differ in the letter only.
const std::string isl = "\xE2\x8C\x83\xE2\x8C\xA5\xE2\x8C\x98";  // ⌃⌥⌘

// The storage keys are pinned as literal texts because saved choices are found by them: a renamed
// key would lose what the user had chosen.
TEST(GlobalShortcut, HasDefaultsTitlesAndKeys) {
  const struct {
    G shortcut;
    std::string shown;
    std::string_view title;
    std::string_view mnemonic;
    std::string key;
  } cases[] = {
      {G::toggleIsland, isl + "I", "Open or Close the Island", "Island", "shortcuts.toggleIsland"},
      {G::openWindow, isl + "O", "Open or Close Lumbra", "Open", "shortcuts.openWindow"},
      {G::jumpToWaiting, isl + "J", "Jump to the Agent That Needs You", "Jump", "shortcuts.jumpToWaiting"},
  };
  // Stops the test when a shortcut has no row, so a new case of G cannot go unchecked.
  ASSERT_EQ(allCases<G>().size(), std::size(cases));
  for (const auto& row : cases) {
    // No layout label is passed, so the letter comes from the built-in labels and the result does
    // not depend on the keyboard of the machine.
    EXPECT_EQ(globalShortcut::defaultShortcut(row.shortcut).displayString(std::nullopt), row.shown);
    EXPECT_EQ(globalShortcut::title(row.shortcut), row.title);
    EXPECT_EQ(globalShortcut::mnemonic(row.shortcut), row.mnemonic);
    EXPECT_EQ(globalShortcut::storageKey(row.shortcut), row.key);
    // A default has to pass the same check as keys chosen by the user.
    EXPECT_FALSE(globalShortcut::defaultShortcut(row.shortcut).rejection());
  }
}

// A clash points at the first owner, not at the neighbour before it: with all three alike,
// jumpToWaiting maps to toggleIsland and not to openWindow. The first owner itself is not listed.
// A shortcut that is switched off is missing from the input, so ownership passes to the next one
// that has the keys.
TEST(GlobalShortcut, MapsEveryRepeatToTheFirstOwner) {
  const KeyShortcut i = KeyShortcut::defaultToggleIsland;
  const KeyShortcut x{7, M::control | M::option};
  const struct {
    const char* name;
    std::map<G, KeyShortcut> keys;
    std::map<G, G> clashes;
  } cases[] = {
      {"all three alike",
       {{G::toggleIsland, i}, {G::openWindow, i}, {G::jumpToWaiting, i}},
       {{G::openWindow, G::toggleIsland}, {G::jumpToWaiting, G::toggleIsland}}},
      {"the first one switched off", {{G::openWindow, x}, {G::jumpToWaiting, x}}, {{G::jumpToWaiting, G::openWindow}}},
      {"first and last", {{G::toggleIsland, x}, {G::openWindow, i}, {G::jumpToWaiting, x}},
       {{G::jumpToWaiting, G::toggleIsland}}},
      {"all different",
       {{G::toggleIsland, i}, {G::openWindow, x}, {G::jumpToWaiting, KeyShortcut::defaultJumpToWaiting}},
       {}},
      {"nothing", {}, {}},
  };
  for (const auto& row : cases) EXPECT_EQ(globalShortcut::clashes(row.keys), row.clashes) << row.name;
}

// Reading is lenient and writing is strict. A missing, unreadable or rejected text gives the
// standard choice, which is written as no value at all, so such a text disappears at the next
// save. "shift+control+3" is accepted but written back as "control+shift+3". "none" is a choice of
// its own and leaves no keys in force, unlike a missing text, which gives the default.
TEST(ShortcutChoice, ReadsAndWritesTheStoredChoice) {
  const KeyShortcut own{3, M::control | M::shift};
  const struct {
    std::optional<std::string> stored;
    ShortcutChoice choice;
    std::optional<std::string> written;
    std::optional<KeyShortcut> inForce;
  } cases[] = {
      {std::nullopt, ShortcutChoice::standard(), std::nullopt, KeyShortcut::defaultOpenWindow},
      {"none", ShortcutChoice::none(), "none", std::nullopt},
      {"control+shift+3", ShortcutChoice::custom(own), "control+shift+3", own},
      {"shift+control+3", ShortcutChoice::custom(own), "control+shift+3", own},
      {"command+12", ShortcutChoice::standard(), std::nullopt, KeyShortcut::defaultOpenWindow},  // ⌘Q
      {"shift+0", ShortcutChoice::standard(), std::nullopt, KeyShortcut::defaultOpenWindow},     // no modifier
      {"None", ShortcutChoice::standard(), std::nullopt, KeyShortcut::defaultOpenWindow},
      {"", ShortcutChoice::standard(), std::nullopt, KeyShortcut::defaultOpenWindow},
      {"96", ShortcutChoice::custom({96, {}}), "96", KeyShortcut{96, {}}},  // F5 alone
  };
  for (const auto& row : cases) {
    const ShortcutChoice choice = ShortcutChoice::fromStorageValue(row.stored);
    EXPECT_EQ(choice, row.choice) << row.stored.value_or("(nothing)");
    EXPECT_EQ(choice.storageValue(), row.written) << row.stored.value_or("(nothing)");
    // The default is passed in, so the choice itself does not know which shortcut it belongs to.
    // Only the standard choice uses it.
    EXPECT_EQ(choice.shortcut(KeyShortcut::defaultOpenWindow), row.inForce) << row.stored.value_or("(nothing)");
  }
}

// Rows set later inputs that would give another answer, which proves the order: no keys, then a
// clash, then macOS, then the registration status. "same keys" also has macOS set and a failing
// status, yet reports the clash; "macOS" reports macOS although its status is 0.
TEST(ShortcutStatus, DecidesInOrderAndSaysWhatIsWrong) {
  const KeyShortcut keys = KeyShortcut::defaultToggleIsland;
  const struct {
    const char* name;
    std::optional<KeyShortcut> keys;
    std::optional<G> clash;
    bool macOS;
    // Empty means registration has not been tried, which counts as working just like 0.
    std::optional<int32_t> status;
    ShortcutStatus expected;
    std::optional<std::string> problem;
  } cases[] = {
      {"off whatever else", std::nullopt, G::toggleIsland, true, -9878, {ShortcutStatus::Off{}}, std::nullopt},
      {"same keys", keys, G::openWindow, true, -9878, {ShortcutStatus::SameKeysAs{G::openWindow}},
       "Already used for \xE2\x80\x9COpen or Close Lumbra\xE2\x80\x9D \xE2\x80\x94 choose another"},
      {"macOS", keys, std::nullopt, true, 0, {ShortcutStatus::UsedByMacOS{}},
       "Used by macOS \xE2\x80\x94 choose another"},
      {"not tried yet", keys, std::nullopt, false, std::nullopt, {ShortcutStatus::Working{}}, std::nullopt},
      {"another app", keys, std::nullopt, false, -9878, {ShortcutStatus::UsedByAnotherApp{}},
       "Used by another app \xE2\x80\x94 choose another"},
      {"registered", keys, std::nullopt, false, 0, {ShortcutStatus::Working{}}, std::nullopt},
      {"refused", keys, std::nullopt, false, -50, {ShortcutStatus::Refused{}},
       "macOS won't accept these keys \xE2\x80\x94 choose another"},
  };
  for (const auto& row : cases) {
    const ShortcutStatus status = ShortcutStatus::make(row.keys, row.clash, row.macOS, row.status);
    EXPECT_EQ(status, row.expected) << row.name;
    // Off and Working have no message: neither asks the user to choose other keys.
    EXPECT_EQ(status.problem(), row.problem) << row.name;
    EXPECT_EQ(status.isWorking(), std::holds_alternative<ShortcutStatus::Working>(row.expected.value)) << row.name;
  }
  // The name in the message is the title of the clashing shortcut, checked with a second one so
  // that a fixed text could not pass.
  EXPECT_EQ(ShortcutStatus{ShortcutStatus::SameKeysAs{G::jumpToWaiting}}.problem(),
            "Already used for \xE2\x80\x9CJump to the Agent That Needs You\xE2\x80\x9D \xE2\x80\x94 choose another");
}

// Only versions below 2 are migrated. A retired key goes whatever it holds; a live one goes only
// when its text means that shortcut's own first default. The comparison is by meaning, so
// "option+control+1" matches "control+option+1". In the first row openWindow stays, since its text
// is today's default and not the first one.
TEST(ShortcutMigration, RemovesRetiredKeysAndUntouchedFirstDefaults) {
  using Stored = std::map<std::string, std::string, std::less<>>;
  const struct {
    const char* name;
    Stored stored;
    int64_t version;
    // Compared in order: retired keys come first, then the shortcuts in the order of G.
    std::vector<std::string> removed;
  } cases[] = {
      {"first defaults and a retired key",
       {{"shortcuts.toggleIsland", "control+option+1"},
        {"shortcuts.openWindow", "control+option+command+31"},
        {"shortcuts.openSettings", "whatever"}},
       1,
       {"shortcuts.openSettings", "shortcuts.toggleIsland"}},
      {"already migrated",
       {{"shortcuts.toggleIsland", "control+option+1"}, {"shortcuts.openSettings", "x"}},
       2,
       {}},
      {"a later version", {{"shortcuts.toggleIsland", "control+option+1"}}, 3, {}},
      {"every first default, written in any order",
       {{"shortcuts.toggleIsland", "option+control+1"},
        {"shortcuts.openWindow", "control+option+0"},
        {"shortcuts.jumpToWaiting", "control+option+13"}},
       0,
       {"shortcuts.toggleIsland", "shortcuts.openWindow", "shortcuts.jumpToWaiting"}},
      {"another shortcut's first default stays",
       {{"shortcuts.toggleIsland", "control+option+0"}, {"shortcuts.jumpToWaiting", "none"}},
       1,
       {}},
      {"unreadable stays", {{"shortcuts.openWindow", "control+option+A"}}, 1, {}},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(ShortcutMigration::keysToRemove(row.stored, row.version), row.removed) << row.name;
  }
  EXPECT_EQ(ShortcutMigration::versionKey, "shortcuts.version");
  EXPECT_EQ(ShortcutMigration::currentVersion, 2);
  // The literal is split before the A, because a hex escape takes every hex digit that follows and
  // would swallow the letter.
  EXPECT_EQ(ShortcutMigration::firstDefault(G::openWindow).displayString(std::nullopt),
            "\xE2\x8C\x83\xE2\x8C\xA5" "A");
}

}  // namespace globalShortcutTests
}  // namespace
}  // namespace vessamire
