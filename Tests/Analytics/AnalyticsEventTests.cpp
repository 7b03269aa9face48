/*
 * Pins down the outward form of AnalyticsEvent: the wire name, details and counted flag of an
 * event, the fixed order of allCases(), the parsing of raw strings, and equality. An event is
 * built from one of the payload structs nested in AnalyticsEvent, and the tests read it back
 * through wireName(), details(), isCounted() and name(). The tests share no state, so they can run
 * in any order. The positions checked in the order test follow from the sizes of the payload
 * enums, so a new agent or enum value shifts the cases behind it.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "Analytics/AnalyticsEvent.h"
#include "Island/IslandState.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace analyticsEventTests {

using E = AnalyticsEvent;
using Details = std::map<std::string, std::string>;

TEST(AnalyticsEvent, WireNamesDetailsAndCounting) {
  struct Row {
    AnalyticsEvent event;
    std::string_view wire;
    Details details;
    // False marks events that AnalyticsState queues one by one with their own second, true marks
    // those it adds up per time window.
    bool counted;
  };
  // Details are compared as a sorted map, so the order in which an event fills them does not
  // matter. The two light rows share one key: a fixed phase is sent under its own name, the
  // automatic choice as "auto".
  const Row table[] = {
      {E::FirstLaunch{}, "first_launch", {}, false},
      {E::AppLaunched{}, "app_launched", {}, false},
      {E::DailyActive{}, "daily_active", {}, false},
      {E::CharacterChosen{ResidentCharacter::blackCat}, "character_chosen", {{"character", "cat-black"}}, true},
      {E::IslandOpened{E::IslandOpening::welcome}, "island_opened", {{"how", "welcome"}}, true},
      {E::WindowOpened{}, "window_opened", {}, true},
      {E::WindowPageViewed{E::WindowPage::vault}, "window_page_viewed", {{"page", "vault"}}, true},
      {E::RoomArranged{}, "room_arranged", {}, true},
      {E::LightChosen{RoomLightChoice::automatic()}, "light_chosen", {{"light", "auto"}}, true},
      {E::LightChosen{RoomLightChoice::fixed(RoomLighting::Phase::sunset)}, "light_chosen", {{"light", "sunset"}}, true},
      {E::SessionSeen{AgentKind::grokBot}, "session_seen", {{"agent", "grokBot"}}, true},
      {E::TurnFinished{AgentKind::claudeCode}, "turn_finished", {{"agent", "claudeCode"}}, true},
      {E::QuestionShown{AgentKind::openCode}, "question_shown", {{"agent", "openCode"}}, true},
      {E::QuestionAnswered{AgentKind::codex, E::AnswerPlace::terminal}, "question_answered",
       {{"agent", "codex"}, {"where", "terminal"}}, true},
      {E::JumpUsed{}, "jump_used", {}, true},
      {E::ReplySent{E::ReplyTarget::question}, "reply_sent", {{"to", "question"}}, true},
      {E::OfferingOpened{Offering::Kind::moonlit}, "offering_opened", {{"offering", "moonlit"}}, true},
      {E::PieceUnlocked{PieceCategory::pet}, "piece_unlocked", {{"category", "pet"}}, true},
      {E::AgentConnected{AgentKind::pi}, "agent_connected", {{"agent", "pi"}}, true},
      {E::NotificationsChanged{E::Switch::off}, "notifications_changed", {{"enabled", "off"}}, true},
  };
  for (const Row& row : table) {
    EXPECT_EQ(row.event.wireName(), row.wire);
    EXPECT_EQ(row.event.details(), row.details) << row.wire;
    EXPECT_EQ(row.event.isCounted(), row.counted) << row.wire;
  }
}

TEST(AnalyticsEvent, AllCasesInOrderEachOnce) {
  const auto& cases = E::allCases();
  // 6 plain + 5 characters + 5 openings + 5 pages + 4 lights + 3×7 agents
  // + 14 answers + 2 replies + 6 offerings + 3 categories + 7 agents + 2 switches.
  ASSERT_EQ(cases.size(), 80u);
  // The hash set depends on hashing and equality, the ordered set below on the ordering of events.
  // A comparison that ignored a payload would merge two cases and leave fewer than 80.
  std::unordered_set<AnalyticsEvent> distinct(cases.begin(), cases.end());
  EXPECT_EQ(distinct.size(), cases.size());
  std::set<AnalyticsEvent> ordered(cases.begin(), cases.end());
  EXPECT_EQ(ordered.size(), cases.size());

  std::vector<std::string> names;
  for (const auto& event : cases) names.emplace_back(event.wireName());
  EXPECT_EQ(names[0], "first_launch");
  EXPECT_EQ(names[1], "app_launched");
  EXPECT_EQ(names[2], "daily_active");
  EXPECT_EQ(names[3], "window_opened");
  EXPECT_EQ(names[4], "room_arranged");
  EXPECT_EQ(names[5], "jump_used");
  // Behind the six plain events the payload cases follow in blocks: characters 6 to 10, openings
  // 11 to 15, pages 16 to 20, lights 21 to 24, then three blocks of seven agents starting at 25,
  // 32 and 39.
  EXPECT_EQ(cases[6], AnalyticsEvent(E::CharacterChosen{ResidentCharacter::frog}));
  EXPECT_EQ(cases[10], AnalyticsEvent(E::CharacterChosen{ResidentCharacter::cybunny}));
  EXPECT_EQ(cases[11], AnalyticsEvent(E::IslandOpened{E::IslandOpening::hover}));
  EXPECT_EQ(cases[16], AnalyticsEvent(E::WindowPageViewed{E::WindowPage::stats}));
  // The fixed phases come first and the automatic choice closes the block of lights.
  EXPECT_EQ(cases[21].details(), (Details{{"light", "day"}}));
  EXPECT_EQ(cases[24].details(), (Details{{"light", "auto"}}));
  EXPECT_EQ(cases[25], AnalyticsEvent(E::SessionSeen{AgentKind::claudeCode}));
  EXPECT_EQ(cases[32], AnalyticsEvent(E::TurnFinished{AgentKind::claudeCode}));
  EXPECT_EQ(cases[39], AnalyticsEvent(E::QuestionShown{AgentKind::claudeCode}));
  // The place changes faster than the agent: 46 and 47 are claudeCode with card and terminal, 48
  // is codex with card. Seven agents times two places fill 46 to 59, so the replies start at 60.
  EXPECT_EQ(cases[46], AnalyticsEvent(E::QuestionAnswered{AgentKind::claudeCode, E::AnswerPlace::card}));
  EXPECT_EQ(cases[47], AnalyticsEvent(E::QuestionAnswered{AgentKind::claudeCode, E::AnswerPlace::terminal}));
  EXPECT_EQ(cases[48], AnalyticsEvent(E::QuestionAnswered{AgentKind::codex, E::AnswerPlace::card}));
  EXPECT_EQ(cases[60], AnalyticsEvent(E::ReplySent{E::ReplyTarget::question}));
  EXPECT_EQ(cases[61], AnalyticsEvent(E::ReplySent{E::ReplyTarget::agent}));
  EXPECT_EQ(cases[62], AnalyticsEvent(E::OfferingOpened{Offering::Kind::paper}));
  EXPECT_EQ(cases[68], AnalyticsEvent(E::PieceUnlocked{PieceCategory::furniture}));
  EXPECT_EQ(cases[71], AnalyticsEvent(E::AgentConnected{AgentKind::claudeCode}));
  EXPECT_EQ(cases[78], AnalyticsEvent(E::NotificationsChanged{E::Switch::on}));
  EXPECT_EQ(cases[79], AnalyticsEvent(E::NotificationsChanged{E::Switch::off}));
}

TEST(AnalyticsEvent, NamesParseFromWireNamesOnly) {
  // Raw strings must match exactly, including case. The spelling of the enumerator in the code is
  // not accepted, so renaming an enumerator leaves the wire format alone.
  EXPECT_EQ(enumFromRaw<E::Name>("jump_used"), E::Name::jumpUsed);
  EXPECT_EQ(enumFromRaw<E::Name>("jumpUsed"), std::nullopt);
  EXPECT_EQ(enumFromRaw<E::Name>("notifications_changed"), E::Name::notificationsChanged);
  EXPECT_EQ(enumFromRaw<E::WindowPage>("settings"), E::WindowPage::settings);
  EXPECT_EQ(enumFromRaw<E::WindowPage>("Settings"), std::nullopt);
  EXPECT_EQ(AnalyticsEvent(E::QuestionAnswered{AgentKind::pi, E::AnswerPlace::card}).name(), E::Name::questionAnswered);
}

TEST(AnalyticsEvent, IslandOpeningsFromOverlayEvents) {
  // An empty opening means that the overlay event does not count as opening the island, so there
  // is nothing to report for it.
  struct Row { IslandEvent event; std::optional<E::IslandOpening> opening; };
  const Row table[] = {
      {IslandEvent::pointerEntered, E::IslandOpening::hover},
      {IslandEvent::pointerExited, std::nullopt},
      {IslandEvent::clicked, E::IslandOpening::click},
      {IslandEvent::escapePressed, std::nullopt},
      {IslandEvent::shortcutToggled, E::IslandOpening::shortcut},
      {IslandEvent::questionAsked, E::IslandOpening::question},
      {IslandEvent::questionSettled, std::nullopt},
  };
  for (const Row& row : table) EXPECT_EQ(islandOpening(row.event), row.opening) << rawValue(row.event);
  EXPECT_EQ(analyticsSwitch(true), E::Switch::on);
  EXPECT_EQ(analyticsSwitch(false), E::Switch::off);
}

TEST(AnalyticsEvent, EqualityLooksAtEveryPayload) {
  EXPECT_EQ(AnalyticsEvent(E::SessionSeen{AgentKind::pi}), AnalyticsEvent(E::SessionSeen{AgentKind::pi}));
  // Both events carry the same agent, so only the kind of event tells them apart. The next pair
  // differs in its second payload field alone.
  EXPECT_NE(AnalyticsEvent(E::SessionSeen{AgentKind::pi}), AnalyticsEvent(E::TurnFinished{AgentKind::pi}));
  EXPECT_NE(AnalyticsEvent(E::QuestionAnswered{AgentKind::pi, E::AnswerPlace::card}),
            AnalyticsEvent(E::QuestionAnswered{AgentKind::pi, E::AnswerPlace::terminal}));
}

}  // namespace analyticsEventTests
}  // namespace
}  // namespace vessamire
