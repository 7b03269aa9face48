/*
 * Checks how an agent's kind and status choose the sprite, speech bubble and facing drawn for it,
 * and which session supplies the panel's lead companion. AgentCompanion maps the kind to a
 * character and the status to a pose, then joins the two into a sprite name. AgentPanelModel ranks
 * the sessions, and its lead row supplies the companion, status and kind. Only the lead-row test
 * needs a clock, which it passes in as a fixed number.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Agents/AgentCompanion.h"
#include "Agents/AgentPanelModel.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentCompanionTests {

using Pose = AgentCompanion::Pose;
using Status = AgentPanelStatus;

// One expected mapping. A false facesFrontRight stands for no orientation at all, not for some
// other facing.
struct CompanionCase {
  AgentKind kind;
  Status status;
  Pose pose;
  const char* sprite;
  bool bubble;
  bool facesFrontRight;
};

TEST(AgentCompanion, SpriteBubbleAndOrientationOfEachStatus) {
  // Waiting is the only status that brings a bubble. Kinds without a character of their own share
  // action-icon, as grokBot, warp and pi do here.
  const CompanionCase cases[] = {
      {AgentKind::codex, Status::waiting, Pose::happy, "characters/robot-happy", true, true},
      {AgentKind::codex, Status::idle, Pose::idle, "characters/robot-idle", false, true},
      {AgentKind::claudeCode, Status::idle, Pose::idle, "characters/frog-idle", false, false},
      {AgentKind::claudeCode, Status::working, Pose::work, "characters/frog-work", false, true},
      {AgentKind::claudeCode, Status::waiting, Pose::happy, "characters/frog-happy", true, false},
      {AgentKind::openCode, Status::ended, Pose::sleep, "characters/cat-black-sleep", false, true},
      {AgentKind::cursor, Status::waiting, Pose::happy, "characters/cat-white-happy", true, false},
      {AgentKind::grokBot, Status::idle, Pose::idle, "characters/action-icon-idle", false, false},
      {AgentKind::warp, Status::working, Pose::work, "characters/action-icon-work", false, true},
      {AgentKind::pi, Status::ended, Pose::sleep, "characters/action-icon-sleep", false, true},
  };
  for (const auto& c : cases) {
    const AgentCompanion companion(c.kind, c.status);
    // Building from a status must equal building from the pose it maps to, so the two constructors
    // cannot drift apart.
    EXPECT_EQ(companion, AgentCompanion(c.kind, c.pose));
    EXPECT_EQ(companion.sprite(), c.sprite);
    EXPECT_EQ(companion.bubble(), c.bubble ? std::optional<std::string>("effects/speech-bubble") : std::nullopt)
        << c.sprite;
    EXPECT_EQ(companion.orientation(), c.facesFrontRight ? SpriteOrientation::facing(Facing::frontRight)
                                                         : SpriteOrientation::none())
        << c.sprite;
  }
}

TEST(AgentCompanion, OrientationOfCharacterAndPose) {
  for (const char* character : {"frog", "robot", "cat-black", "cat-white", "action-icon", "unknown"}) {
    // Head-on characters drop the orientation, but only when idle or happy: frog idle has none,
    // frog walk faces front-right. The robot and an unknown name face front-right in every pose.
    // The string_view makes this compare text; two plain char pointers would compare addresses.
    const bool headOn = std::string_view(character) != "robot" && std::string_view(character) != "unknown";
    for (Pose pose : allCases<Pose>()) {
      const bool faced = !(pose == Pose::idle || pose == Pose::happy) || !headOn;
      EXPECT_EQ(AgentCompanion::orientation(character, pose),
                faced ? SpriteOrientation::facing(Facing::frontRight) : SpriteOrientation::none())
          << character << " " << rawValue(pose);
    }
  }
}

TEST(AgentCompanion, SharedCharactersStillDifferByKind) {
  const AgentCompanion warp(AgentKind::warp, Status::working);
  const AgentCompanion pi(AgentKind::pi, Status::working);
  EXPECT_EQ(warp.sprite(), pi.sprite());
  // Equality takes in the kind, so two agents drawn with the same sprite still count as different
  // companions.
  EXPECT_NE(warp, pi);
  EXPECT_EQ(AgentCompanion::character(AgentKind::grokBot), "action-icon");
}

TEST(AgentCompanion, PosesParseOnlyTheirExactNames) {
  EXPECT_EQ(enumFromRaw<Pose>("walk"), Pose::walk);
  EXPECT_EQ(enumFromRaw<Pose>("happy"), Pose::happy);
  // Parsing neither ignores case nor trims spaces, so near misses give no pose rather than a
  // guess.
  EXPECT_EQ(enumFromRaw<Pose>("Happy"), std::nullopt);
  EXPECT_EQ(enumFromRaw<Pose>(""), std::nullopt);
  EXPECT_EQ(enumFromRaw<Pose>("sleep "), std::nullopt);
  const auto poses = allCases<Pose>();
  // This order also decides the order of sprites within each kind in allSprites.
  EXPECT_EQ((std::vector<Pose>(poses.begin(), poses.end())),
            (std::vector<Pose>{Pose::idle, Pose::work, Pose::happy, Pose::sleep, Pose::walk}));
}

TEST(AgentCompanion, AllSpritesListsEveryKindAndPoseThenTheBubble) {
  const auto sprites = AgentCompanion::allSprites();
  // Seven kinds times five poses, plus the bubble, make 36. Each kind takes five places in a row,
  // so index 10 opens the third kind, 15 the fourth, and 34 is the last pose of the seventh.
  // Repeats are kept: action-icon-happy appears once for each of the three kinds that share it. A
  // new kind or pose shifts these numbers.
  ASSERT_EQ(sprites.size(), 36u);
  const std::vector<std::string> head(sprites.begin(), sprites.begin() + 6);
  EXPECT_EQ(head, (std::vector<std::string>{"characters/frog-idle", "characters/frog-work", "characters/frog-happy",
                                            "characters/frog-sleep", "characters/frog-walk",
                                            "characters/robot-idle"}));
  EXPECT_EQ(sprites[10], "characters/cat-black-idle");
  EXPECT_EQ(sprites[15], "characters/cat-white-idle");
  EXPECT_EQ(sprites[34], "characters/action-icon-walk");
  EXPECT_EQ(sprites.back(), "effects/speech-bubble");
  EXPECT_EQ(std::count(sprites.begin(), sprites.end(), "characters/action-icon-happy"), 3);
}

// Start and last activity get the same time, so a case controls recency with one number.
AgentSession session(std::string id, AgentKind kind, SessionStatus status, Time at) {
  AgentSession s;
  s.id = std::move(id);
  s.kind = kind;
  s.status = status;
  s.startedAt = at;
  s.lastActivityAt = at;
  return s;
}

TEST(AgentCompanion, LeadRowIsTheMostRecentOfTheMostUrgentStatus) {
  const Time now = 1000;
  struct Case {
    const char* name;
    std::vector<AgentSession> sessions;
    std::optional<AgentCompanion> companion;
    std::optional<Status> status;
  };
  // Urgency comes before recency: a session waiting for 500 seconds beats one that worked a second
  // ago. Recency decides within a status, and the id breaks a tie, so cursor:a leads although pi:b
  // is listed first. The ended sessions are 50 and 10 seconds old, recent enough to still have
  // rows.
  const Case cases[] = {
      {"no rows", {}, std::nullopt, std::nullopt},
      {"waiting beats a more recent working row",
       {session("a", AgentKind::claudeCode, SessionStatus::working, now - 1),
        session("b", AgentKind::codex, SessionStatus::waitingForUser, now - 500)},
       AgentCompanion(AgentKind::codex, Pose::happy), Status::waiting},
      {"equal times: smallest id",
       {session("pi:b", AgentKind::pi, SessionStatus::waitingForUser, now - 5),
        session("cursor:a", AgentKind::cursor, SessionStatus::waitingForUser, now - 5)},
       AgentCompanion(AgentKind::cursor, Pose::happy), Status::waiting},
      {"most recent working",
       {session("a", AgentKind::claudeCode, SessionStatus::working, now - 50),
        session("b", AgentKind::openCode, SessionStatus::working, now - 20),
        session("c", AgentKind::codex, SessionStatus::idle, now - 1)},
       AgentCompanion(AgentKind::openCode, Pose::work), Status::working},
      {"only ended rows sleep",
       {session("a", AgentKind::warp, SessionStatus::ended, now - 50),
        session("b", AgentKind::codex, SessionStatus::ended, now - 10)},
       AgentCompanion(AgentKind::codex, Pose::sleep), Status::ended},
  };
  for (const auto& c : cases) {
    const AgentPanelModel panel(c.sessions, now);
    EXPECT_EQ(panel.leadCompanion(), c.companion) << c.name;
    EXPECT_EQ(panel.leadStatus(), c.status) << c.name;
    // Without a lead row, the kind must be absent as well, not a default kind.
    EXPECT_EQ(panel.leadKind(), c.companion ? std::optional<AgentKind>(c.companion->kind) : std::nullopt) << c.name;
    // Every row, not just the lead, must derive its companion from its own kind and panel status.
    for (const auto& row : panel.rows) EXPECT_EQ(row.companion(), AgentCompanion(row.kind, row.status));
  }
}

}  // namespace agentCompanionTests
}  // namespace
}  // namespace vessamire
