// Stored shortcut texts from the user defaults, on any bytes: a text that
// reads writes back to a text that reads as the same keys; a choice always
// gives keys that are allowed, the default, or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "Shortcuts/GlobalShortcut.h"
#include "Shortcuts/ShortcutStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (const auto keys = KeyShortcut::fromStorageValue(input)) {
    if (KeyShortcut::fromStorageValue(keys->storageValue()) != keys) std::abort();
    if (keys->displayString(std::nullopt).empty()) std::abort();
  }
  const ShortcutChoice choice = ShortcutChoice::fromStorageValue(input);
  const auto inForce = choice.shortcut(KeyShortcut::defaultToggleIsland);
  if (inForce && inForce->rejection()) std::abort();
  if (const auto written = choice.storageValue(); written && ShortcutChoice::fromStorageValue(*written) != choice) {
    std::abort();
  }
  const std::map<std::string, std::string, std::less<>> stored{{"shortcuts.toggleIsland", input},
                                                               {"shortcuts.openSettings", input}};
  if (ShortcutMigration::keysToRemove(stored, 1).empty()) std::abort();  // the retired key always goes
  return 0;
}
