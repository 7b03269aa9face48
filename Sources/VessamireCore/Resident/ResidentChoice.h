// Which character the user picked for the keeper, kept in the user-defaults
// store the app hands in under "residentCharacter" as the character's raw
// value. A stored value that is missing, not a text or not one of the five
// raw values reads as no choice (and the keeper is the frog); nothing is
// ever written back on reading.
//
// Holds a reference to the store: the store must outlive the choice. Safe
// from any thread as far as the store is.
//
//   ResidentChoice choice(defaults);
//   choice.choose(ResidentCharacter::robot);
//   choice.character();  // robot
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "Foundation/UserDefaults.h"
#include "Resident/ResidentCharacter.h"

namespace vessamire {

class ResidentChoice {
 public:
  static constexpr std::string_view key = "residentCharacter";
  // A key of an earlier version (a colour for the keeper); only ever removed.
  static constexpr std::string_view retiredHueKey = "residentHue";

  explicit ResidentChoice(UserDefaults& defaults) : defaults_(defaults) {}

  // The stored pick; none when nothing valid is stored.
  std::optional<ResidentCharacter> chosen() const;
  // `chosen`, else the standard character (the frog).
  ResidentCharacter character() const;
  // Stores the character's raw value; none removes the key.
  void choose(std::optional<ResidentCharacter> character);
  // Removes "residentHue" when anything at all is stored there: true when
  // something was removed.
  bool retireHue();

 private:
  std::reference_wrapper<UserDefaults> defaults_;
};

}  // namespace vessamire
