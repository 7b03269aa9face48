// The agents' state summed up as the keeper's mood and the room pet's mood.
// The keeper's mood decides its pose, its speech bubble and where it goes
// (`ResidentPlace`); the pet's mood picks the pose of the pet's picture.
// Raw values are the case names; any other text reads as none.
//
//   ResidentMood mood = residentMood::from(panel.summary());
//   residentMood::pose(mood);  // happy while an agent waits for the user
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Agents/AgentCompanion.h"
#include "Agents/AgentPanelModel.h"
#include "Foundation/Enum.h"

namespace vessamire {

enum class ResidentMood { alert, atWork, atRest, asleep };

template <>
struct EnumNames<ResidentMood> {
  static constexpr std::array<std::string_view, 4> names = {"alert", "atWork", "atRest", "asleep"};
};

enum class PetMood { asleep, alert, awake, happy };

template <>
struct EnumNames<PetMood> {
  static constexpr std::array<std::string_view, 4> names = {"asleep", "alert", "awake", "happy"};
};

namespace residentMood {
// First match wins: an agent waits → alert; one works → atWork; one idles
// → atRest; otherwise asleep.
ResidentMood from(const AgentPanelModel::Summary& summary);
// alert → happy, atWork → work, atRest → idle, asleep → sleep.
AgentCompanionPose pose(ResidentMood mood);
// "effects/speech-bubble" while alert (an agent waits); none otherwise.
std::optional<std::string_view> bubble(ResidentMood mood);
}  // namespace residentMood

namespace petMood {
// First match wins: celebrating → happy; an agent waits → alert; one works
// → asleep (the pet naps through work); otherwise awake. Idle agents play no
// part.
PetMood current(const AgentPanelModel::Summary& agents, bool celebrating);
// The pose name of the pet's picture: none for asleep (the plain picture),
// else "alert", "awake", "happy".
std::optional<std::string_view> pose(PetMood mood);
}  // namespace petMood

}  // namespace vessamire
