/*
 * Boils the agents' counts down to one mood for the keeper and one for the pet by testing them in
 * a fixed order, then maps each mood to its picture.
 */
#include "Resident/ResidentMood.h"

namespace vessamire {

namespace residentMood {

ResidentMood from(const AgentPanelModel::Summary& summary) {
  if (summary.waiting > 0) return ResidentMood::alert;
  // One waiting and three working agents gave alert above; three working ones alone give atWork
  // here, while the pet falls asleep.
  if (summary.working > 0) return ResidentMood::atWork;
  if (summary.idle > 0) return ResidentMood::atRest;
  return ResidentMood::asleep;
}

AgentCompanionPose pose(ResidentMood mood) {
  switch (mood) {
    case ResidentMood::alert: return AgentCompanionPose::happy;
    case ResidentMood::atWork: return AgentCompanionPose::work;
    case ResidentMood::atRest: return AgentCompanionPose::idle;
    case ResidentMood::asleep: return AgentCompanionPose::sleep;
  }
  // Every case above returns, so only a value outside the enumeration gets here.
  return AgentCompanionPose::idle;
}

std::optional<std::string_view> bubble(ResidentMood mood) {
  if (mood == ResidentMood::alert) return AgentCompanion::speechBubble;
  return std::nullopt;
}

}  // namespace residentMood

namespace petMood {

PetMood current(const AgentPanelModel::Summary& agents, bool celebrating) {
  if (celebrating) return PetMood::happy;
  if (agents.waiting > 0) return PetMood::alert;
  if (agents.working > 0) return PetMood::asleep;
  return PetMood::awake;
}

std::optional<std::string_view> pose(PetMood mood) {
  switch (mood) {
    case PetMood::asleep: return std::nullopt;
    case PetMood::alert:
    case PetMood::awake:
    case PetMood::happy: return rawValue(mood);
  }
  return std::nullopt;
}

}  // namespace petMood

}  // namespace vessamire
