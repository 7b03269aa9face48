// The status shown beside each global shortcut in the settings, with the
// sentence that says what is wrong (`problem`), decided from the keys in
// force, a clash with an earlier shortcut, whether macOS uses the keys and
// the outcome of the app's attempt to register them. And the one-time
// migration that moves users who kept the first set of defaults to the
// current ones.
//
//   ShortcutStatus status = ShortcutStatus::make(keys, clash, usedByMacOS, registered);
//   row.note = status.problem().value_or("");
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Shortcuts/GlobalShortcut.h"

namespace vessamire {

struct ShortcutStatus {
  struct SameKeysAs {
    GlobalShortcut shortcut;  // the earlier shortcut with these keys
    bool operator==(const SameKeysAs&) const = default;
  };
  struct Off {
    bool operator==(const Off&) const = default;
  };
  struct Working {
    bool operator==(const Working&) const = default;
  };
  struct UsedByMacOS {
    bool operator==(const UsedByMacOS&) const = default;
  };
  struct UsedByAnotherApp {
    bool operator==(const UsedByAnotherApp&) const = default;
  };
  struct Refused {
    bool operator==(const Refused&) const = default;
  };
  using Case = std::variant<SameKeysAs, Off, Working, UsedByMacOS, UsedByAnotherApp, Refused>;

  Case value = Working{};

  // The registration status that means another application holds the keys.
  static constexpr int32_t hotKeyExistsStatus = -9878;

  // The first that applies: no keys, `off`; a clash, `sameKeysAs`; used by
  // macOS, `usedByMacOS`; not yet registered, `working`; -9878,
  // `usedByAnotherApp`; 0, `working`; any other status, `refused`.
  static ShortcutStatus make(const std::optional<KeyShortcut>& keys, std::optional<GlobalShortcut> sameKeysAs,
                             bool usedByMacOS, std::optional<int32_t> registrationStatus);

  // The sentence shown beside the shortcut; none for `off` and `working`.
  std::optional<std::string> problem() const;
  bool isWorking() const { return std::holds_alternative<Working>(value); }

  bool operator==(const ShortcutStatus&) const = default;
};

struct ShortcutMigration {
  static constexpr std::string_view versionKey = "shortcuts.version";
  static constexpr int64_t currentVersion = 2;

  // The keys each shortcut had in the first set of defaults: ⌃⌥S, ⌃⌥A, ⌃⌥W.
  static KeyShortcut firstDefault(GlobalShortcut shortcut);
  // Keys of shortcuts that no longer exist: "shortcuts.openSettings".
  static std::span<const std::string_view> retiredKeys();

  // The user-defaults keys to remove before storing `currentVersion` under
  // `versionKey`: nothing from version 2 on; else the retired keys that are
  // stored, then the key of every shortcut whose stored text reads as
  // exactly its first default (the user's own choices stay).
  static std::vector<std::string> keysToRemove(const std::map<std::string, std::string, std::less<>>& stored,
                                               int64_t version);
};

}  // namespace vessamire
