// Engines, activities and catalogues for the unlock engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Achievements/AchievementCatalogue.h"
#include "Foundation/Calendar.h"
#include "Sessions/AgentActivity.h"
#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/UnlockEngine.h"

namespace vessamire::unlockstest {

// A text that doesn't parse fails the test but doesn't stop it: the helper goes on with time 0, so
// later failures may follow from this one.
inline Time at(const char* text) {
  const auto parsed = parseISO8601(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(0);
}

inline Calendar utcCalendar() { return Calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday()); }

// The limit is a parameter so that a test can make the engine forget after two milestones instead
// of having to fill the default.
inline UnlockEngine standardEngine(int64_t limit = UnlockEngine::defaultCountedMilestoneLimit) {
  return UnlockEngine(PieceCatalogue::standard(), AchievementCatalogue::standard(), utcCalendar(), limit);
}

// Swaps the achievements only; pieces still come from the standard catalogue, so ids such as bed
// and mat refer to that.
inline UnlockEngine engineWith(std::vector<Achievement> achievements,
                               int64_t limit = UnlockEngine::defaultCountedMilestoneLimit) {
  return UnlockEngine(PieceCatalogue::standard(), AchievementCatalogue{std::move(achievements)}, utcCalendar(), limit);
}

inline Achievement achievement(std::string id, Achievement::Condition condition,
                               std::vector<std::string> pieceIDs = {}, bool isFirst = false, bool isSecret = false) {
  Achievement made;
  // Copied, not moved, because the three texts below are built from the same id: pushes gives
  // Title pushes.
  made.id = id;
  made.title = "Title " + id;
  made.hint = "Hint " + id;
  made.detail = "Detail " + id;
  made.isFirst = isFirst;
  made.isSecret = isSecret;
  made.pieceIDs = std::move(pieceIDs);
  made.condition = std::move(condition);
  return made;
}

// The id gets the kind as its suffix, so t1 becomes t1#codePushed, the key under which
// countedMilestones remembers it.
inline AgentActivity push(std::string id, Time timestamp, std::string session = "codex:s1") {
  return AgentActivity{std::move(id) + "#codePushed", std::move(session), timestamp, events::CodePushed{}};
}

inline AgentActivity research(std::string id, Time timestamp, std::string session = "codex:s1") {
  return AgentActivity{std::move(id) + "#researchPerformed", std::move(session), timestamp,
                       events::ResearchPerformed{}};
}

// Far enough ahead of every activity in the tests.
inline constexpr Time later = 1e9;  // in 2032

}  // namespace vessamire::unlockstest
