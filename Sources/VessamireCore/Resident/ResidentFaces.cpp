/*
 * Finds a face by joining character id and pose name into a text key and looking it up in a fixed
 * table, so a key that differs by one letter reads as a pose without a face.
 */
#include "Resident/ResidentFaces.h"

#include <map>
#include <string>

namespace vessamire {

namespace {

using Face = ResidentFaces::Face;
using Lid = ResidentFaces::Lid;

const std::map<std::string, Face, std::less<>>& residentFacesTable() {
  // Built on the first call and only read afterwards. In each row the first rectangle is the eye
  // further left in the sprite: for "robot-work" one eye starts at x 14 and the other at 23. Only
  // the robot rows carry an antenna point.
  static const std::map<std::string, Face, std::less<>> faces = {
      {"cybunny-idle", {{{21, 28, 6, 6}, {35, 25, 3, 6}}, Lid::content, std::nullopt}},
      {"cybunny-work", {{{19, 26, 6, 6}, {32, 23, 3, 6}}, Lid::content, std::nullopt}},
      {"cybunny-happy", {{{18, 26, 5, 3}, {31, 24, 3, 2}}, Lid::content, std::nullopt}},
      {"frog-idle", {{{9, 2, 6, 5}, {26, 2, 5, 5}}, Lid::closed, std::nullopt}},
      {"frog-work", {{{10, 2, 5, 5}, {25, 2, 5, 5}}, Lid::closed, std::nullopt}},
      {"frog-happy", {{{10, 2, 5, 5}, {24, 2, 5, 5}}, Lid::closed, std::nullopt}},
      {"robot-idle", {{{15, 13, 5, 6}, {25, 12, 5, 6}}, Lid::content, Point{16, 0}}},
      {"robot-work", {{{14, 14, 6, 5}, {23, 13, 6, 6}}, Lid::content, Point{16, 0}}},
      {"robot-happy", {{{14, 13, 6, 6}, {24, 12, 5, 6}}, Lid::content, Point{17, 0}}},
      {"cat-white-idle", {{{9, 13, 4, 5}, {22, 13, 4, 5}}, Lid::content, std::nullopt}},
      {"cat-white-work", {{{17, 13, 4, 5}, {30, 13, 4, 5}}, Lid::content, std::nullopt}},
      {"cat-white-happy", {{{10, 14, 4, 2}, {23, 14, 4, 2}}, Lid::content, std::nullopt}},
      {"cat-black-idle", {{{9, 13, 4, 5}, {22, 13, 4, 5}}, Lid::content, std::nullopt}},
      {"cat-black-work", {{{17, 13, 4, 5}, {30, 13, 4, 5}}, Lid::content, std::nullopt}},
      {"cat-black-happy", {{{10, 14, 4, 2}, {23, 14, 4, 2}}, Lid::content, std::nullopt}},
  };
  return faces;
}

}  // namespace

std::optional<Face> ResidentFaces::face(ResidentCharacter character, AgentCompanionPose pose) {
  std::string key(residentCharacter::id(character));
  key += '-';
  key += rawValue(pose);
  const auto& faces = residentFacesTable();
  // Hands out a copy, eye list included, so a caller may change its face without touching the
  // table.
  if (const auto found = faces.find(key); found != faces.end()) return found->second;
  return std::nullopt;
}

}  // namespace vessamire
