/*
 * Maps each room theme to its display texts and to the name of its frog outfit. The texts are
 * string literals, so the returned views stay valid for the whole run, while the outfit name is
 * built anew on each call.
 */
#include "Scene/RoomTheme.h"

namespace vessamire::roomTheme {

// There is no default case, which lets the compiler warn when a new theme lacks a title. The empty
// text after the switch answers only for a value that is none of the listed themes.
std::string_view title(RoomTheme theme) {
  switch (theme) {
    case RoomTheme::original: return "Original";
    case RoomTheme::lateNightLoft: return "Late Night Loft";
    case RoomTheme::dungeonDelver: return "Dungeon Delver";
    case RoomTheme::snowboundLodge: return "Snowbound Lodge";
    case RoomTheme::hauntedManor: return "Haunted Manor";
    case RoomTheme::neonDistrict: return "Neon District";
    case RoomTheme::deepSeaStation: return "Deep Sea Station";
    case RoomTheme::pearlGrotto: return "Pearl Grotto";
    case RoomTheme::arcaneTower: return "Arcane Tower";
    case RoomTheme::cloudKingdom: return "Cloud Kingdom";
    case RoomTheme::hedgeWitchCottage: return "Hedge Witch's Cottage";
  }
  return "";
}

std::string_view subtitle(RoomTheme theme) {
  switch (theme) {
    case RoomTheme::original: return "Warm wood and familiar comforts.";
    case RoomTheme::lateNightLoft: return "City windows, warm lamps and a shiba pup.";
    case RoomTheme::dungeonDelver: return "Torchlit stone, a bedroll and a dragon hatchling.";
    case RoomTheme::snowboundLodge: return "Log walls, a stone hearth and an arctic fox.";
    case RoomTheme::hauntedManor: return "Purple damask, candlelight and a friendly ghost.";
    case RoomTheme::neonDistrict: return "Dark steel, neon tubes and a cat on a pod bed.";
    case RoomTheme::deepSeaStation: return "Brass portholes, teal rivets and an octopus.";
    case RoomTheme::pearlGrotto: return "A shell bed, coral and a golden seahorse.";
    case RoomTheme::arcaneTower: return "Starry walls, floating candles and a tower owl.";
    case RoomTheme::cloudKingdom: return "Marble, gold and a winged foal.";
    case RoomTheme::hedgeWitchCottage: return "Dried herbs, a cauldron and a raven.";
  }
  return "";
}

// The original theme has no outfit name, so callers must handle an absent result. For the others
// the name is "frog-" followed by the theme's id, so changing an id also changes the outfit asked
// for.
std::optional<std::string> frogOutfit(RoomTheme theme) {
  if (theme == RoomTheme::original) return std::nullopt;
  return "frog-" + std::string(id(theme));
}

}  // namespace vessamire::roomTheme
