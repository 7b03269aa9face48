// Where the keeper's eyes are on each of its sprites and how its lids look,
// so the app can draw eyes that follow the pointer, lids, and the robot's
// antenna tip over the sprite. A constant table of 15 faces: the idle, work
// and happy poses of each character (sleeping and walking sprites have
// none). Rectangles are (x, y, width, height) in the sprite's pixels.
//
//   if (auto face = ResidentFaces::face(ResidentCharacter::robot, AgentCompanionPose::happy))
//     drawAntennaTip(*face->antenna);  // (17, 0)
#pragma once

#include <optional>
#include <vector>

#include "Agents/AgentCompanion.h"
#include "Foundation/Geometry.h"
#include "Resident/ResidentCharacter.h"

namespace vessamire {

struct ResidentFaces {
  enum class Lid { closed, content };

  struct Face {
    std::vector<Rect> eyes;
    Lid lid = Lid::content;
    std::optional<Point> antenna;
    friend bool operator==(const Face&, const Face&) = default;
  };

  // The face of "<character id>-<pose>"; none for poses without one.
  static std::optional<Face> face(ResidentCharacter character, AgentCompanionPose pose);
};

}  // namespace vessamire
