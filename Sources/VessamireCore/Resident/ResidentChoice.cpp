/*
 * Keeps no copy of the pick: each read goes back to the store and parses the text anew.
 */
#include "Resident/ResidentChoice.h"

namespace vessamire {

std::optional<ResidentCharacter> ResidentChoice::chosen() const {
  const std::optional<std::string> stored = defaults_.get().string(key);
  if (!stored) return std::nullopt;
  return residentCharacter::fromRaw(*stored);
}

ResidentCharacter ResidentChoice::character() const { return chosen().value_or(residentCharacter::standard); }

void ResidentChoice::choose(std::optional<ResidentCharacter> character) {
  if (character) {
    defaults_.get().setString(key, residentCharacter::id(*character));
  } else {
    defaults_.get().remove(key);
  }
}

bool ResidentChoice::retireHue() {
  // Asks for the raw value, not for a text, so a leftover of another type is found and removed
  // too.
  if (!defaults_.get().value(retiredHueKey)) return false;
  defaults_.get().remove(retiredHueKey);
  return true;
}

}  // namespace vessamire
