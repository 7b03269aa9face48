// The app's three global shortcuts (open or close the island, open or close
// the window, jump to the agent that needs the user) with their default
// keys, titles and user-defaults keys, the detection of two shortcuts
// sharing keys, and the user's choice per shortcut (`ShortcutChoice`: own
// keys, the default, or switched off) with its storage text.
//
//   auto choice = ShortcutChoice::fromStorageValue(defaults.string(globalShortcut::storageKey(s)));
//   keys[s] = choice.shortcut(globalShortcut::defaultShortcut(s));
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Enum.h"
#include "Shortcuts/KeyShortcut.h"

namespace vessamire {

enum class GlobalShortcut { toggleIsland, openWindow, jumpToWaiting };

template <>
struct EnumNames<GlobalShortcut> {
  static constexpr std::array<std::string_view, 3> names{"toggleIsland", "openWindow", "jumpToWaiting"};
};

namespace globalShortcut {

// ⌃⌥⌘I, ⌃⌥⌘O, ⌃⌥⌘J.
KeyShortcut defaultShortcut(GlobalShortcut shortcut);
// "Open or Close the Island", "Open or Close Lumbra", "Jump to the Agent That Needs You".
std::string_view title(GlobalShortcut shortcut);
// "Island", "Open", "Jump".
std::string_view mnemonic(GlobalShortcut shortcut);
// "shortcuts." and the raw value: where the app stores the choice.
std::string storageKey(GlobalShortcut shortcut);

// Walking the shortcuts in declared order, the first to use a combination
// owns it; every later one with the same keys maps to that owner. Owners
// never appear as keys, and nothing maps to a later shortcut.
std::map<GlobalShortcut, GlobalShortcut> clashes(const std::map<GlobalShortcut, KeyShortcut>& keys);

}  // namespace globalShortcut

struct ShortcutChoice {
  struct Custom {
    KeyShortcut keys;
    bool operator==(const Custom&) const = default;
  };
  struct Standard {
    bool operator==(const Standard&) const = default;
  };
  struct None {
    bool operator==(const None&) const = default;
  };
  using Case = std::variant<Custom, Standard, None>;

  Case value = Standard{};

  static ShortcutChoice custom(KeyShortcut keys) { return {Custom{keys}}; }
  static ShortcutChoice standard() { return {Standard{}}; }
  static ShortcutChoice none() { return {None{}}; }

  // Nothing stored: the default. "none": switched off. Keys that read and
  // are allowed: those keys. Anything else (unreadable, reserved, lacking
  // a modifier) falls back to the default.
  static ShortcutChoice fromStorageValue(const std::optional<std::string>& stored);
  // What to store: the keys' storage text, "none", or none (remove the key)
  // for the default.
  std::optional<std::string> storageValue() const;
  // The keys in force: the own keys, `defaultKeys`, or none when off.
  std::optional<KeyShortcut> shortcut(const KeyShortcut& defaultKeys) const;

  bool operator==(const ShortcutChoice&) const = default;
};

}  // namespace vessamire
