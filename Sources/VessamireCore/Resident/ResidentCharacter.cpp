/*
 * Maps a keeper character and a pose to a display name, an art name and the way that art faces.
 * The list of art to load is built with the same naming function that drawing code can call, so
 * the two cannot drift apart.
 */
#include "Resident/ResidentCharacter.h"

namespace vessamire::residentCharacter {

std::string_view displayName(ResidentCharacter character) {
  switch (character) {
    case ResidentCharacter::frog: return "Frog";
    case ResidentCharacter::robot: return "Robot";
    case ResidentCharacter::blackCat: return "Black cat";
    case ResidentCharacter::whiteCat: return "White cat";
    case ResidentCharacter::cybunny: return "Cybunny";
  }
  // Reached only by a value outside the enum, as the switch covers all five characters.
  return "Frog";
}

std::string sprite(ResidentCharacter character, Pose pose) {
  std::string name = "characters/";
  name += id(character);
  name += '-';
  name += rawValue(pose);
  return name;
}

SpriteOrientation orientation(ResidentCharacter character, Pose pose) {
  const bool headOnPose = pose == Pose::idle || pose == Pose::happy;
  switch (character) {
    case ResidentCharacter::frog:
    case ResidentCharacter::blackCat:
    case ResidentCharacter::whiteCat:
      // A head-on sprite has no side to mirror, while "sleep" for the same frog does face
      // front-right.
      if (headOnPose) return SpriteOrientation::none();
      return SpriteOrientation::facing(Facing::frontRight);
    case ResidentCharacter::robot:
    case ResidentCharacter::cybunny: return SpriteOrientation::facing(Facing::frontRight);
  }
  return SpriteOrientation::facing(Facing::frontRight);
}

const std::vector<std::string>& allSprites() {
  // Runs once, on the first call; five characters with five poses and the bubble make 26 names.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (ResidentCharacter character : allCases) {
      for (Pose pose : vessamire::allCases<Pose>()) all.push_back(sprite(character, pose));
    }
    all.emplace_back(AgentCompanion::speechBubble);
    return all;
  }();
  return names;
}

}  // namespace vessamire::residentCharacter
