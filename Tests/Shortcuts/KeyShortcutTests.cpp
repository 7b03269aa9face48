/*
 * Checks the value type for a key code with modifiers: its stored text, its display text, the
 * rules that refuse a combination, and its built-in tables. Storage goes both ways, accepting
 * modifiers in any order but writing them in one. Display takes the label from a fixed table, else
 * from the keyboard layout, else from the US labels. The tables are checked for size and repeats,
 * since lookups by key code need one answer for each code.
 */
#include "Shortcuts/KeyShortcut.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <unordered_set>

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace keyShortcutTests {

using M = KeyShortcut::Modifiers;
// Short names for the flags, so that the tables below can combine them with | and stay readable.
constexpr M control = M::control;
constexpr M option = M::option;
constexpr M shift = M::shift;
constexpr M command = M::command;

// The key code must come last and be plain decimal digits from 0 to 65535, the range of a
// uint16_t; leading zeros are allowed, so "command+007" is key 7. "65536" and a number too long
// for 64 bits give nothing instead of wrapping round. Signs, spaces, empty parts, repeated
// modifiers, unknown names and another case are refused as well, so a damaged text never turns
// into a different shortcut.
TEST(KeyShortcut, ReadsStorageTexts) {
  const struct {
    std::string text;
    std::optional<KeyShortcut> keys;
  } cases[] = {
      {"control+option+command+34", KeyShortcut{34, control | option | command}},
      {"command+option+control+34", KeyShortcut{34, control | option | command}},
      {"shift+122", KeyShortcut{122, shift}},
      {"34", KeyShortcut{34, {}}},
      {"0", KeyShortcut{0, {}}},
      {"65535", KeyShortcut{65535, {}}},
      {"command+007", KeyShortcut{7, command}},
      {"0000034", KeyShortcut{34, {}}},
      {"65536", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"control+control+34", std::nullopt},
      {"control++34", std::nullopt},
      {"ctrl+34", std::nullopt},
      {"Control+34", std::nullopt},
      {"control+option", std::nullopt},
      {"control+", std::nullopt},
      {"+34", std::nullopt},
      {"control+-1", std::nullopt},
      {"control++1", std::nullopt},
      {"control+ 1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : cases) EXPECT_EQ(KeyShortcut::fromStorageValue(row.text), row.keys) << row.text;
}

// The order is control, option, shift, command, however the value was put together. Equal
// shortcuts therefore have equal texts.
TEST(KeyShortcut, WritesStorageTextsInTheFixedOrder) {
  EXPECT_EQ(KeyShortcut::defaultToggleIsland.storageValue(), "control+option+command+34");
  EXPECT_EQ((KeyShortcut{122, {}}).storageValue(), "122");
  EXPECT_EQ((KeyShortcut{20, command | shift | control | option}).storageValue(),
            "control+option+shift+command+20");
  // Reads and writes in one step: the modifiers go in as command, shift, option and come out as
  // option, shift, command.
  EXPECT_EQ(KeyShortcut::fromStorageValue("command+shift+option+5")->storageValue(), "option+shift+command+5");
  EXPECT_EQ(KeyShortcut::defaultModifiers.rawValue, 11u);
  EXPECT_EQ(KeyShortcut::defaultOpenWindow, (KeyShortcut{31, control | option | command}));
  EXPECT_EQ(KeyShortcut::defaultJumpToWaiting, (KeyShortcut{38, control | option | command}));
}

// A key with a fixed label ignores the layout: Space stays "Space" although the layout says "X".
// Any other key takes the layout's label first, so code 0 shows Q when the layout says so and A
// otherwise. Code 10 is in neither table and falls back to "Key 10"; it still counts as layout
// dependent, because a layout can name it.
TEST(KeyShortcut, ShowsSymbolsAndTheKeysLabel) {
  const struct {
    KeyShortcut keys;
    std::optional<std::string_view> layoutLabel;
    std::string shown;
    bool layoutDependent;
  } cases[] = {
      {KeyShortcut::defaultToggleIsland, std::nullopt, "\xE2\x8C\x83\xE2\x8C\xA5\xE2\x8C\x98I", true},  // ⌃⌥⌘I
      {{49, option}, "X", "\xE2\x8C\xA5Space", false},
      {{49, option}, std::nullopt, "\xE2\x8C\xA5Space", false},
      {{0, control}, "Q", "\xE2\x8C\x83Q", true},
      {{0, control}, std::nullopt, "\xE2\x8C\x83" "A", true},
      {{10, control}, std::nullopt, "\xE2\x8C\x83Key 10", true},
      {{10, control}, "\xC2\xA7", "\xE2\x8C\x83\xC2\xA7", true},
      {{48, shift | command}, std::nullopt, "\xE2\x87\xA7\xE2\x8C\x98\xE2\x87\xA5", false},  // ⇧⌘⇥
      {{106, {}}, "x", "F16", false},
      {{126, control}, std::nullopt, "\xE2\x8C\x83\xE2\x86\x91", false},  // ⌃↑
      {{50, command}, std::nullopt, "\xE2\x8C\x98`", true},
      {{42, control | option | shift | command}, std::nullopt,
       "\xE2\x8C\x83\xE2\x8C\xA5\xE2\x87\xA7\xE2\x8C\x98\\", true},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(row.keys.displayString(row.layoutLabel), row.shown) << row.keys.storageValue();
    EXPECT_EQ(row.keys.hasLayoutDependentLabel(), row.layoutDependent) << row.keys.storageValue();
  }
}

// Reserved combinations match exactly, modifiers included: ⌘Q is refused, but ⇧⌘Q is not. Shift
// alone does not count as a modifier, since it would take ordinary typing away. Function keys need
// no modifier, though one can still be reserved, as ⌘F5 is while F5 alone is free.
TEST(KeyShortcut, RefusesReservedCombinationsAndBareKeys) {
  using R = KeyShortcut::Rejection;
  const struct {
    const char* name;
    KeyShortcut keys;
    std::optional<R> rejection;
  } cases[] = {
      {"⌘Q", {12, command}, R::reserved},
      {"⌃Space", {49, control}, R::reserved},
      {"⌥⌘⎋", {53, option | command}, R::reserved},
      {"⇧⌘3, a screenshot", {20, shift | command}, R::reserved},
      {"⌘F5, VoiceOver", {96, command}, R::reserved},
      {"⌃⌘Q, Lock Screen", {12, control | command}, R::reserved},
      {"⇧A", {0, shift}, R::needsModifier},
      {"A", {0, {}}, R::needsModifier},
      {"Space", {49, {}}, R::needsModifier},
      {"F5", {96, {}}, std::nullopt},
      {"⇧F5", {96, shift}, std::nullopt},
      {"F16", {106, {}}, std::nullopt},
      {"⌃⌥⌘I", KeyShortcut::defaultToggleIsland, std::nullopt},
      {"⌥Space, taken by apps but allowed", {49, option}, std::nullopt},
      {"⌘⇧Q is not ⌘Q", {12, shift | command}, std::nullopt},
  };
  for (const auto& row : cases) EXPECT_EQ(row.keys.rejection(), row.rejection) << row.name;
}

// A size that differs means an entry was added or lost; the expected number has to change with the
// table.
TEST(KeyShortcut, TablesHaveTheirSizesAndNoRepeats) {
  EXPECT_EQ(KeyShortcut::functionKeys().size(), 16u);
  EXPECT_EQ(KeyShortcut::reserved().size(), 14u);
  EXPECT_EQ(KeyShortcut::fixedKeyLabels().size(), 30u);
  EXPECT_EQ(KeyShortcut::usKeyLabels().size(), 47u);
  EXPECT_EQ(KeyShortcut::macOSShortcuts().size(), 29u);
  EXPECT_EQ(KeyShortcut::commonAppShortcuts().size(), 30u);

  std::unordered_set<KeyShortcut> common;
  // insert reports false for a value already in the set, so each repeat fails. The comparison
  // covers key code and modifiers together.
  for (const auto& entry : KeyShortcut::commonAppShortcuts()) EXPECT_TRUE(common.insert(entry.keys).second);
  // Shared by both label tables on purpose. A code found in both would have two labels, so the 47
  // US codes and the 30 fixed codes must be 77 different ones.
  std::set<uint16_t> labelled;
  for (const auto& entry : KeyShortcut::usKeyLabels()) {
    EXPECT_TRUE(labelled.insert(entry.keyCode).second) << entry.keyCode;
    // Size counts bytes, so the US labels are single ASCII characters.
    EXPECT_EQ(entry.label.size(), 1u) << entry.keyCode;
  }
  for (const auto& entry : KeyShortcut::fixedKeyLabels()) EXPECT_TRUE(labelled.insert(entry.keyCode).second);
  // F1 to F16 are labelled in the order of the function keys.
  for (size_t i = 0; i < 16; ++i) {
    const uint16_t code = KeyShortcut::functionKeys()[i];
    // The position decides the number: the key at index 0 must show F1 and the one at index 15
    // must show F16.
    EXPECT_EQ((KeyShortcut{code, {}}).displayString(std::nullopt), "F" + std::to_string(i + 1));
  }
  // Every macOS combination shows as the table shows it; a few spot checks.
  EXPECT_EQ(KeyShortcut::macOSShortcuts()[0].name, "Spotlight");
  EXPECT_EQ(KeyShortcut::macOSShortcuts()[4].name, "Emoji & Symbols");
  // Index 28 is the last of the 29 entries, so this pins the end of the table as index 0 pins its
  // start.
  EXPECT_EQ(KeyShortcut::macOSShortcuts()[28].keys.displayString(std::nullopt), "\xE2\x8C\x83\xE2\x86\x92");
  EXPECT_EQ(KeyShortcut::commonAppShortcuts()[26].name, "Alfred, Raycast or ChatGPT");
  // Same key code, different modifiers: the hash must take in both parts, or all combinations of
  // one key would share a bucket.
  EXPECT_NE(std::hash<KeyShortcut>{}({34, control}), std::hash<KeyShortcut>{}({34, option}));
}

}  // namespace keyShortcutTests
}  // namespace
}  // namespace vessamire
