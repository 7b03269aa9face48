// The ordered list of achievements the game layer offers, looked up by id
// and checked against the furniture catalogue. `standard()` holds the 43
// built-in achievements; every piece of the standard room is given by exactly
// one of them. Built once, on first use, safely from any thread.
//
//   const Achievement* shipIt = AchievementCatalogue::standard().achievement("ship-it");
//   assert(AchievementCatalogue::standard().problems(PieceCatalogue::standard()).empty());
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Achievements/Achievement.h"

namespace vessamire {

struct PieceCatalogue;

struct AchievementCatalogue {
  // The welcome achievement, which holds from the start.
  static constexpr std::string_view movingInID = "moving-in";

  std::vector<Achievement> achievements;

  static const AchievementCatalogue& standard();

  // The first achievement whose id equals `id` exactly; null when none does.
  // The pointer is into `achievements`.
  const Achievement* achievement(std::string_view id) const;

  // Messages in catalogue order, empty when consistent: a repeated id, a
  // piece the furniture catalogue lacks, a piece given twice.
  std::vector<std::string> problems(const PieceCatalogue& pieces) const;

  friend bool operator==(const AchievementCatalogue&, const AchievementCatalogue&) = default;
};

}  // namespace vessamire
