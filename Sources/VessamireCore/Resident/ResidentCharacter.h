// The keeper, the user's own character in the room, is drawn as one of five
// characters. A character's raw value is its id: it names its art
// ("characters/<id>-<pose>") and is what the user-defaults store and JSON
// hold. JSON writes the raw value; reading any other string fails.
//
//   residentCharacter::sprite(ResidentCharacter::blackCat, AgentCompanionPose::sleep);
//   // "characters/cat-black-sleep"
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/AgentCompanion.h"
#include "Foundation/Enum.h"
#include "Scene/Facing.h"

namespace vessamire {

// Cases in the order the user is offered them (`allCases`).
enum class ResidentCharacter { frog, robot, blackCat, whiteCat, cybunny };

template <>
struct EnumNames<ResidentCharacter> {
  static constexpr std::array<std::string_view, 5> names = {"frog", "robot", "cat-black", "cat-white", "cybunny"};
};

namespace residentCharacter {

using Pose = AgentCompanionPose;

inline constexpr ResidentCharacter standard = ResidentCharacter::frog;
inline constexpr std::array<ResidentCharacter, 5> allCases = vessamire::allCases<ResidentCharacter>();

// The raw value: "frog", "robot", "cat-black", "cat-white", "cybunny".
constexpr std::string_view id(ResidentCharacter character) { return rawValue(character); }
// Exactly one of the five raw values; none for any other text.
constexpr std::optional<ResidentCharacter> fromRaw(std::string_view raw) { return enumFromRaw<ResidentCharacter>(raw); }
// "Frog", "Robot", "Black cat", "White cat", "Cybunny".
std::string_view displayName(ResidentCharacter character);

// "characters/" + id + "-" + the pose's raw value.
std::string sprite(ResidentCharacter character, Pose pose);
// The frog and the cats are drawn head-on when idle or happy (no facing);
// every other sprite faces front-right and is mirrored for front-left.
SpriteOrientation orientation(ResidentCharacter character, Pose pose);
// Every art name the keeper may need, to load ahead: the 25 sprites,
// characters in `allCases` order and poses idle, work, happy, sleep, walk
// within each, then "effects/speech-bubble".
const std::vector<std::string>& allSprites();

}  // namespace residentCharacter
}  // namespace vessamire
