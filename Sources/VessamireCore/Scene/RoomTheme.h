// The themes the room can be dressed in. A theme's id is also the name of its
// art folder and its JSON form; every theme but the original dresses the frog
// keeper in an outfit of its own.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Enum.h"

namespace vessamire {

enum class RoomTheme {
  original,  // id "default"
  lateNightLoft,
  dungeonDelver,
  snowboundLodge,
  hauntedManor,
  neonDistrict,
  deepSeaStation,
  pearlGrotto,
  arcaneTower,
  cloudKingdom,
  hedgeWitchCottage,
};

template <>
struct EnumNames<RoomTheme> {
  static constexpr std::array<std::string_view, 11> names = {
      "default",       "late-night-loft",  "dungeon-delver", "snowbound-lodge", "haunted-manor",      "neon-district",
      "deep-sea-station", "pearl-grotto", "arcane-tower",   "cloud-kingdom",   "hedge-witch-cottage"};
};

namespace roomTheme {
// The theme of that id (exact match); none for any other text.
inline std::optional<RoomTheme> fromID(std::string_view id) { return enumFromRaw<RoomTheme>(id); }
inline std::string_view id(RoomTheme theme) { return rawValue(theme); }
std::string_view title(RoomTheme theme);
std::string_view subtitle(RoomTheme theme);
// "frog-" + id; none for the original theme.
std::optional<std::string> frogOutfit(RoomTheme theme);
}  // namespace roomTheme

}  // namespace vessamire
