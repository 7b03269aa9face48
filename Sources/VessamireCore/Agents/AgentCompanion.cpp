/*
 * Maps an agent's kind to a character and its panel status to a pose, then builds the sprite path
 * from the two. The constructor taking a status fixes the pose once; the sprite, bubble and
 * orientation are worked out from the stored kind and pose on each call, so nothing derived can go
 * stale.
 */
#include "Agents/AgentCompanion.h"

namespace vessamire {

namespace {

// The return after the switch covers a value outside the enumerators. Leaving out a default case
// lets the compiler warn when a status is added without a pose.
AgentCompanion::Pose poseFor(AgentPanelStatus status) {
  switch (status) {
    case AgentPanelStatus::waiting: return AgentCompanion::Pose::happy;
    case AgentPanelStatus::working: return AgentCompanion::Pose::work;
    case AgentPanelStatus::idle: return AgentCompanion::Pose::idle;
    case AgentPanelStatus::ended: return AgentCompanion::Pose::sleep;
  }
  return AgentCompanion::Pose::idle;
}

std::string spritePath(std::string_view character, AgentCompanion::Pose pose) {
  std::string path = "characters/";
  path += character;
  path += '-';
  path += rawValue(pose);
  return path;
}

}  // namespace

AgentCompanion::AgentCompanion(AgentKind kind, AgentPanelStatus status) : kind(kind), pose(poseFor(status)) {}

std::string_view AgentCompanion::character(AgentKind kind) {
  switch (kind) {
    case AgentKind::claudeCode: return "frog";
    case AgentKind::codex: return "robot";
    case AgentKind::openCode: return "cat-black";
    case AgentKind::cursor: return "cat-white";
    case AgentKind::grokBot:
    case AgentKind::warp:
    case AgentKind::pi: return "action-icon";
  }
  return "action-icon";
}

// The pose is judged first, so the character matters only for idle and happy. A character not
// named here counts as faced.
SpriteOrientation AgentCompanion::orientation(std::string_view character, Pose pose) {
  switch (pose) {
    case Pose::work:
    case Pose::sleep:
    case Pose::walk: return SpriteOrientation::facing(Facing::frontRight);
    case Pose::idle:
    case Pose::happy: break;
  }
  const bool headOn = character == "frog" || character == "cat-black" || character == "cat-white" ||
                      character == "action-icon";
  return headOn ? SpriteOrientation::none() : SpriteOrientation::facing(Facing::frontRight);
}

// Kinds that share a character repeat its paths: the three drawn as "action-icon" each add the
// same five, so the list is not a set.
std::vector<std::string> AgentCompanion::allSprites() {
  std::vector<std::string> sprites;
  for (AgentKind kind : allCases<AgentKind>()) {
    for (Pose pose : allCases<Pose>()) sprites.push_back(spritePath(character(kind), pose));
  }
  sprites.emplace_back(speechBubble);
  return sprites;
}

std::string AgentCompanion::sprite() const { return spritePath(character(kind), pose); }

std::optional<std::string> AgentCompanion::bubble() const {
  if (pose == Pose::happy) return std::string(speechBubble);
  return std::nullopt;
}

SpriteOrientation AgentCompanion::orientation() const { return orientation(character(kind), pose); }

}  // namespace vessamire
