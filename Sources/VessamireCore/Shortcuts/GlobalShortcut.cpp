/*
 * Supplies the fixed facts about each global shortcut, finds shortcuts that share keys, and
 * converts the user's choice to and from its stored text. A stored text becomes a ShortcutChoice,
 * which is then resolved against the default keys into the keys in force; those resolved keys are
 * what the clash search compares.
 */
#include "Shortcuts/GlobalShortcut.h"

#include <utility>
#include <vector>

namespace vessamire {

KeyShortcut globalShortcut::defaultShortcut(GlobalShortcut shortcut) {
  switch (shortcut) {
    case GlobalShortcut::toggleIsland:
      return KeyShortcut::defaultToggleIsland;
    case GlobalShortcut::openWindow:
      return KeyShortcut::defaultOpenWindow;
    case GlobalShortcut::jumpToWaiting:
      return KeyShortcut::defaultJumpToWaiting;
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return KeyShortcut::defaultToggleIsland;
}

std::string_view globalShortcut::title(GlobalShortcut shortcut) {
  switch (shortcut) {
    case GlobalShortcut::toggleIsland:
      return "Open or Close the Island";
    case GlobalShortcut::openWindow:
      return "Open or Close Lumbra";
    case GlobalShortcut::jumpToWaiting:
      return "Jump to the Agent That Needs You";
  }
  return "";
}

std::string_view globalShortcut::mnemonic(GlobalShortcut shortcut) {
  switch (shortcut) {
    case GlobalShortcut::toggleIsland:
      return "Island";
    case GlobalShortcut::openWindow:
      return "Open";
    case GlobalShortcut::jumpToWaiting:
      return "Jump";
  }
  return "";
}

std::string globalShortcut::storageKey(GlobalShortcut shortcut) {
  return "shortcuts." + std::string(rawValue(shortcut));
}

std::map<GlobalShortcut, GlobalShortcut> globalShortcut::clashes(
    const std::map<GlobalShortcut, KeyShortcut>& keys) {
  std::map<GlobalShortcut, GlobalShortcut> result;
  std::vector<std::pair<KeyShortcut, GlobalShortcut>> owners;
  for (const GlobalShortcut shortcut : allCases<GlobalShortcut>()) {
    const auto found = keys.find(shortcut);
    // A shortcut without keys in the map neither owns a combination nor clashes.
    if (found == keys.end()) continue;
    bool owned = false;
    for (const auto& [combination, owner] : owners) {
      if (combination == found->second) {
        result.emplace(shortcut, owner);
        owned = true;
        break;
      }
    }
    // Only a shortcut that found no owner becomes one. If all three share the same keys,
    // openWindow and jumpToWaiting both map to toggleIsland, not to each other.
    if (!owned) owners.emplace_back(found->second, shortcut);
  }
  return result;
}

ShortcutChoice ShortcutChoice::fromStorageValue(const std::optional<std::string>& stored) {
  if (!stored) return standard();
  // Tested before parsing, because "none" does not read as keys and would otherwise end as the
  // default.
  if (*stored == "none") return none();
  const std::optional<KeyShortcut> keys = KeyShortcut::fromStorageValue(*stored);
  // The rules are applied again on reading, so "shift+0" parses but yields the default, as Shift
  // alone is not enough for that key.
  if (keys && !keys->rejection()) return custom(*keys);
  return standard();
}

std::optional<std::string> ShortcutChoice::storageValue() const {
  if (const auto* own = std::get_if<Custom>(&value)) return own->keys.storageValue();
  if (std::holds_alternative<None>(value)) return "none";
  return std::nullopt;
}

std::optional<KeyShortcut> ShortcutChoice::shortcut(const KeyShortcut& defaultKeys) const {
  if (const auto* own = std::get_if<Custom>(&value)) return own->keys;
  // The default is filled in here and never stored, so a changed default reaches everyone who kept
  // it.
  if (std::holds_alternative<Standard>(value)) return defaultKeys;
  return std::nullopt;
}

}  // namespace vessamire
