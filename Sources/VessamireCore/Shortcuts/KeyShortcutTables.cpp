// The constant tables of key codes, labels and taken combinations.
#include <array>

#include "Shortcuts/KeyShortcut.h"

namespace vessamire {
namespace {
// The tables' short names (control, option...) stay this file's own where
// the library is compiled as one.
namespace keyShortcutTables {

using M = KeyShortcut::Modifiers;
// These repeat the public flags under short names, so that the rows below can combine them with
// "|". The order in which a row names its flags makes no difference to the match.
constexpr M control = M::control;
constexpr M option = M::option;
constexpr M shift = M::shift;
constexpr M command = M::command;

// Listed from F1 to F16. The codes are neither consecutive nor in ascending order (F1 is 122, F5
// is 96), so membership needs a search and not a range test. Each code also has a label in
// fixedLabels; a key added here needs one there too, or its label is treated as depending on the
// layout.
constexpr std::array<uint16_t, 16> functionKeyCodes{122, 120, 99, 118, 96, 97, 98, 100,
                                                    101, 109, 103, 111, 105, 107, 113, 106};

// A row blocks exactly its own modifiers: {4, command} leaves key 4 with option and command to the
// macOS table, which lists it separately. Tab and Space with command, Space with control, and
// Escape with option and command appear in both tables, so deleting one of those here alone does
// not free it.
constexpr std::array<KeyShortcut, 14> reservedCombinations{{
    {12, command},  // Q
    {13, command},  // W
    {4, command},   // H
    {46, command},  // M
    {0, command},   // A
    {6, command},   // Z
    {7, command},   // X
    {8, command},   // C
    {9, command},   // V
    {43, command},  // comma
    {48, command},  // Tab
    {49, command},  // Space
    {49, control},  // Space
    {53, option | command},  // Escape
}};

// The symbols are spelled as UTF-8 bytes, three for each arrow or key sign. Being listed here
// makes a key's label independent of the layout, and the label passed to displayString() is then
// ignored. Keep the array size equal to the number of rows: a larger size would add zeroed rows,
// and key code 0 would match one and display an empty label instead of "A".
constexpr std::array<KeyShortcut::KeyLabel, 30> fixedLabels{{
    {36, "\xE2\x86\xA9"},  // ↩
    {48, "\xE2\x87\xA5"},  // ⇥
    {49, "Space"},
    {51, "\xE2\x8C\xAB"},   // ⌫
    {53, "\xE2\x8E\x8B"},   // ⎋
    {117, "\xE2\x8C\xA6"},  // ⌦
    {115, "\xE2\x86\x96"},  // ↖
    {119, "\xE2\x86\x98"},  // ↘
    {116, "\xE2\x87\x9E"},  // ⇞
    {121, "\xE2\x87\x9F"},  // ⇟
    {123, "\xE2\x86\x90"},  // ←
    {124, "\xE2\x86\x92"},  // →
    {125, "\xE2\x86\x93"},  // ↓
    {126, "\xE2\x86\x91"},  // ↑
    {122, "F1"},
    {120, "F2"},
    {99, "F3"},
    {118, "F4"},
    {96, "F5"},
    {97, "F6"},
    {98, "F7"},
    {100, "F8"},
    {101, "F9"},
    {109, "F10"},
    {103, "F11"},
    {111, "F12"},
    {105, "F13"},
    {107, "F14"},
    {113, "F15"},
    {106, "F16"},
}};

// These labels are a last resort, used when the key has no fixed label and the caller supplied
// none. No code here is also in fixedLabels. A code found in neither table, such as 10, is then
// shown as "Key 10". The search is linear, so the rows need no particular order.
constexpr std::array<KeyShortcut::KeyLabel, 47> usLabels{{
    {0, "A"},  {1, "S"},  {2, "D"},  {3, "F"},  {4, "H"},   {5, "G"},  {6, "Z"},  {7, "X"},  {8, "C"},  {9, "V"},
    {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"},  {16, "Y"}, {17, "T"}, {18, "1"}, {19, "2"}, {20, "3"},
    {21, "4"}, {22, "6"}, {23, "5"}, {24, "="}, {25, "9"},  {26, "7"}, {27, "-"}, {28, "8"}, {29, "0"}, {30, "]"},
    {31, "O"}, {32, "U"}, {33, "["}, {34, "I"}, {35, "P"},  {37, "L"}, {38, "J"}, {39, "'"}, {40, "K"}, {41, ";"},
    {42, "\\"}, {43, ","}, {44, "/"}, {45, "N"}, {46, "M"}, {47, "."}, {50, "`"},
}};

// rejection() compares only the keys; the names describe the use and do not affect the result.
// Variants need rows of their own, as with key 28, listed once with option and command and once
// with control added. Adding a row also affects choices already saved: a custom shortcut with
// those keys is read back as the default by ShortcutChoice::fromStorageValue().
constexpr std::array<KeyShortcut::Named, 29> macOSCombinations{{
    {{49, command}, "Spotlight"},
    {{49, option | command}, "Finder search window"},
    {{49, control}, "Previous input source"},
    {{49, control | option}, "Next input source"},
    {{49, control | command}, "Emoji & Symbols"},
    {{48, command}, "App switcher"},
    {{48, shift | command}, "App switcher, backwards"},
    {{50, command}, "Next window of the app"},
    {{3, control | command}, "Full screen"},
    {{12, control | command}, "Lock Screen"},
    {{2, option | command}, "Dock hiding"},
    {{4, option | command}, "Hide others"},
    {{53, option | command}, "Force Quit"},
    {{20, shift | command}, "Screenshot"},
    {{21, shift | command}, "Screenshot of a selection"},
    {{23, shift | command}, "Screenshot and recording options"},
    {{20, control | shift | command}, "Screenshot to the clipboard"},
    {{21, control | shift | command}, "Screenshot of a selection to the clipboard"},
    {{28, option | command}, "Zoom"},
    {{24, option | command}, "Zoom in"},
    {{27, option | command}, "Zoom out"},
    {{28, control | option | command}, "Invert Colors"},
    {{43, control | option | command}, "Decrease Contrast"},
    {{47, control | option | command}, "Increase Contrast"},
    {{96, command}, "VoiceOver"},
    {{126, control}, "Mission Control"},
    {{125, control}, "Application windows"},
    {{123, control}, "Space to the left"},
    {{124, control}, "Space to the right"},
}};

constexpr std::string_view windowLayouts = "Window layouts";

// Listing a combination here does not refuse it, since rejection() never reads this table: control
// and option with key 34 can still be chosen. The default for toggleIsland uses the same key with
// command added, which makes it a different combination.
constexpr std::array<KeyShortcut::Named, 30> commonAppCombinations{{
    {{123, control | option}, windowLayouts},
    {{124, control | option}, windowLayouts},
    {{125, control | option}, windowLayouts},
    {{126, control | option}, windowLayouts},
    {{36, control | option}, windowLayouts},
    {{8, control | option}, windowLayouts},
    {{2, control | option}, windowLayouts},
    {{14, control | option}, windowLayouts},
    {{3, control | option}, windowLayouts},
    {{5, control | option}, windowLayouts},
    {{34, control | option}, windowLayouts},
    {{38, control | option}, windowLayouts},
    {{40, control | option}, windowLayouts},
    {{17, control | option}, windowLayouts},
    {{32, control | option}, windowLayouts},
    {{51, control | option}, windowLayouts},
    {{24, control | option}, windowLayouts},
    {{27, control | option}, windowLayouts},
    {{123, control | option | command}, "Window to another display"},
    {{124, control | option | command}, "Window to another display"},
    {{125, control | option | command}, "Window to another display"},
    {{126, control | option | command}, "Window to another display"},
    {{123, control | option | shift}, windowLayouts},
    {{124, control | option | shift}, windowLayouts},
    {{125, control | option | shift}, windowLayouts},
    {{126, control | option | shift}, windowLayouts},
    {{49, option}, "Alfred, Raycast or ChatGPT"},
    {{22, shift | command}, "CleanShot"},
    {{37, shift | command}, "Loom"},
    {{37, option | shift}, "Loom"},
}};

}  // namespace keyShortcutTables
}  // namespace

// The spans here and below borrow constexpr arrays with static storage, so callers may keep them
// without copying the data.
std::span<const uint16_t> KeyShortcut::functionKeys() { return keyShortcutTables::functionKeyCodes; }
std::span<const KeyShortcut> KeyShortcut::reserved() { return keyShortcutTables::reservedCombinations; }
std::span<const KeyShortcut::KeyLabel> KeyShortcut::fixedKeyLabels() { return keyShortcutTables::fixedLabels; }
std::span<const KeyShortcut::KeyLabel> KeyShortcut::usKeyLabels() { return keyShortcutTables::usLabels; }
std::span<const KeyShortcut::Named> KeyShortcut::macOSShortcuts() { return keyShortcutTables::macOSCombinations; }
std::span<const KeyShortcut::Named> KeyShortcut::commonAppShortcuts() { return keyShortcutTables::commonAppCombinations; }

}  // namespace vessamire
