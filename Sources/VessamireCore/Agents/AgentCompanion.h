// What the room draws for one agent session: the agent's character and a
// pose showing the session's panel status. Names the sprite file, the
// speech bubble over a companion that needs the user, and whether the
// sprite has a facing (the room mirrors faced sprites).
//
//   AgentCompanion companion(AgentKind::codex, AgentPanelStatus::waiting);
//   companion.sprite();  // "characters/robot-happy"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/AgentPanelStatus.h"
#include "Foundation/Enum.h"
#include "Scene/Facing.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

enum class AgentCompanionPose { idle, work, happy, sleep, walk };
template <>
struct EnumNames<AgentCompanionPose> {
  static constexpr std::array<std::string_view, 5> names = {"idle", "work", "happy", "sleep", "walk"};
};

struct AgentCompanion {
  // Raw values are the case names; `enumFromRaw<Pose>` accepts exactly those.
  using Pose = AgentCompanionPose;

  static constexpr std::string_view speechBubble = "effects/speech-bubble";

  AgentKind kind = AgentKind::claudeCode;
  Pose pose = Pose::idle;

  AgentCompanion(AgentKind kind, Pose pose) : kind(kind), pose(pose) {}
  // waiting is happy, working works, idle idles, ended sleeps; no status walks.
  AgentCompanion(AgentKind kind, AgentPanelStatus status);

  // "frog", "robot", "cat-black", "cat-white", or "action-icon" for the rest.
  static std::string_view character(AgentKind kind);
  // No facing only for idle or happy sprites of the characters drawn head-on
  // (all but "robot"); front-right otherwise.
  static SpriteOrientation orientation(std::string_view character, Pose pose);
  // Every sprite a companion can use: per kind, per pose, then the bubble (36).
  static std::vector<std::string> allSprites();

  // "characters/<character>-<pose>".
  std::string sprite() const;
  // The speech bubble when happy; none otherwise.
  std::optional<std::string> bubble() const;
  SpriteOrientation orientation() const;

  bool operator==(const AgentCompanion&) const = default;
};

}  // namespace vessamire
