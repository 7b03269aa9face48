/*
 * Decides which status a shortcut shows, words the problem for the user, and lists the stored
 * settings to drop when moving on from the first defaults. The status comes from ordered checks in
 * which the first match wins. The migration only reports keys: removing them and storing the new
 * version is left to the caller.
 */
#include "Shortcuts/ShortcutStatus.h"

#include <array>

namespace vessamire {

ShortcutStatus ShortcutStatus::make(const std::optional<KeyShortcut>& keys, std::optional<GlobalShortcut> sameKeysAs,
                                    bool usedByMacOS, std::optional<int32_t> registrationStatus) {
  if (!keys) return {Off{}};
  if (sameKeysAs) return {SameKeysAs{*sameKeysAs}};
  // Tested before the registration result, so keys macOS uses are reported even when registering
  // them returned 0.
  if (usedByMacOS) return {UsedByMacOS{}};
  if (!registrationStatus) return {Working{}};
  if (*registrationStatus == hotKeyExistsStatus) return {UsedByAnotherApp{}};
  if (*registrationStatus == 0) return {Working{}};
  return {Refused{}};
}

std::optional<std::string> ShortcutStatus::problem() const {
  struct Sentence {
    std::optional<std::string> operator()(const SameKeysAs& clash) const {
      // Typographic quotes around the title, an em dash before the advice.
      return "Already used for \xE2\x80\x9C" + std::string(globalShortcut::title(clash.shortcut)) +
             "\xE2\x80\x9D \xE2\x80\x94 choose another";
    }
    std::optional<std::string> operator()(const Off&) const { return std::nullopt; }
    std::optional<std::string> operator()(const Working&) const { return std::nullopt; }
    std::optional<std::string> operator()(const UsedByMacOS&) const {
      return "Used by macOS \xE2\x80\x94 choose another";
    }
    std::optional<std::string> operator()(const UsedByAnotherApp&) const {
      return "Used by another app \xE2\x80\x94 choose another";
    }
    std::optional<std::string> operator()(const Refused&) const {
      return "macOS won't accept these keys \xE2\x80\x94 choose another";
    }
  };
  // The visitor has one overload per status and no fallback, so a new status needs its own
  // sentence, or an explicit nullopt, to compile.
  return std::visit(Sentence{}, value);
}

KeyShortcut ShortcutMigration::firstDefault(GlobalShortcut shortcut) {
  constexpr KeyShortcut::Modifiers controlOption = KeyShortcut::Modifiers::control | KeyShortcut::Modifiers::option;
  switch (shortcut) {
    case GlobalShortcut::toggleIsland:
      return {1, controlOption};  // S
    case GlobalShortcut::openWindow:
      return {0, controlOption};  // A
    case GlobalShortcut::jumpToWaiting:
      return {13, controlOption};  // W
  }
  return {1, controlOption};
}

std::span<const std::string_view> ShortcutMigration::retiredKeys() {
  static constexpr std::array<std::string_view, 1> keys{"shortcuts.openSettings"};
  return keys;
}

std::vector<std::string> ShortcutMigration::keysToRemove(const std::map<std::string, std::string, std::less<>>& stored,
                                                         int64_t version) {
  std::vector<std::string> keys;
  // Once version 2 is stored, a user may choose the old keys again and keep them.
  if (version >= currentVersion) return keys;
  for (const std::string_view retired : retiredKeys()) {
    if (stored.contains(retired)) keys.emplace_back(retired);
  }
  for (const GlobalShortcut shortcut : allCases<GlobalShortcut>()) {
    const std::string key = globalShortcut::storageKey(shortcut);
    const auto found = stored.find(key);
    if (found == stored.end()) continue;
    // The parsed keys are compared, not the text, so "option+control+1" also matches the first
    // default of toggleIsland. Unreadable text and "none" parse to nullopt, which never equals a
    // combination, so they stay. With its key removed, a shortcut reads as the standard choice and
    // takes the current default.
    if (KeyShortcut::fromStorageValue(found->second) == firstDefault(shortcut)) keys.push_back(key);
  }
  return keys;
}

}  // namespace vessamire
