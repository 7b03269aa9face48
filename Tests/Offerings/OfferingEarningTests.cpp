/*
 * Pins down the earning half of OfferingEngine: the drop table and its printed odds, which
 * achievements and milestones give an offering, and how agent minutes fill one. The calls under
 * test are static and change the state handed to them. An earned offering takes a free slot or,
 * with all four taken, turns into petals. Minutes, from the meter or the bank, flow into the
 * oldest offering still filling, and the rest is banked up to a limit. Tests that need state build
 * their own around the fixed instant t0, so they do not depend on each other or on the real clock.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Achievements/Achievement.h"
#include "Offerings/OfferingEngine.h"
#include "Sessions/AgentActivity.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace offeringEarningTests {

using Kind = Offering::Kind;
constexpr Time t0 = 800000000;  // some instant, seconds since 2001
constexpr Time minute = 60;

// Builds the offering the engine would make, with the default title such as "Wooden Offering", so
// whole values can be compared. An offering is ready once the done minutes reach the needed ones,
// so a need of 0 means ready at once.
Offering filling(std::string id, Kind kind, Time earnedAt, double needed, double done = 0) {
  return Offering{std::move(id), kind, std::string(Offering::name(kind)) + " Offering", earnedAt, needed, done};
}

Achievement achievement(std::string id, Achievement::Size size, bool isFirst = false) {
  Achievement made;
  made.id = std::move(id);
  made.size = size;
  made.isFirst = isFirst;
  return made;
}

// One tool use in a session. The id joins session and time, so two activities differ in id as soon
// as either differs.
AgentActivity work(const std::string& session, Time at) {
  return AgentActivity{session + ":" + std::to_string(at), session, at, events::ToolUsed{"Bash", "ls"}};
}

std::vector<std::string> ids(const std::vector<Offering>& offerings) {
  std::vector<std::string> out;
  for (const auto& offering : offerings) out.push_back(offering.id);
  return out;
}

TEST(OfferingEarning, DropTable) {
  const OfferingDrop paper = OfferingEngine::drop(Kind::paper);
  EXPECT_EQ(paper.agentMinutes, 5);
  EXPECT_EQ(paper.petals, (OfferingDrop::Range{10, 20}));
  EXPECT_EQ(paper.items, (OfferingDrop::Range{1, 1}));
  EXPECT_EQ(paper.guaranteed, std::nullopt);
  const OfferingDrop moonlit = OfferingEngine::drop(Kind::moonlit);
  EXPECT_EQ(moonlit.agentMinutes, 960);
  EXPECT_EQ(moonlit.chance(Collectible::Rarity::legendary), 200);
  EXPECT_EQ(moonlit.guaranteed, Collectible::Rarity::legendary);
  EXPECT_EQ(OfferingEngine::drop(Kind::jade).guaranteed, Collectible::Rarity::epic);
  for (const Kind kind : allCases<Kind>()) {
    const OfferingDrop drop = OfferingEngine::drop(kind);
    int sum = 0;
    // Chances are counted in thousandths, so each kind has to add up to 1000. For paper that is
    // 850 + 130 + 17 + 3.
    for (const auto& [rarity, chance] : drop.chances) sum += chance;
    EXPECT_EQ(sum, 1000) << rawValue(kind);
    // The odds shown to the user carry the same drop the engine hands out, so the two cannot drift
    // apart.
    EXPECT_EQ(OfferingEngine::odds(kind), (OfferingOdds{kind, drop}));
  }
}

TEST(OfferingEarning, OddsLinesInTheLocaleHandedIn) {
  struct Case {
    Kind kind;
    const char* locale;
    std::vector<std::string> lines;
  };
  // The locale changes the decimal separator and nothing else here: 1.7% becomes 1,7% under de_DE,
  // while the words stay English. Whole percentages have no decimals, so the jade lines match in
  // en_US and fr_FR.
  const Case cases[] = {
      {Kind::paper, "en_US",
       {"10\u201320 Petals", "1 item, each:", "  Common 85%", "  Rare 13%", "  Epic 1.7%", "  Legendary 0.3%",
        "Opens after 5 agent-minutes"}},
      {Kind::paper, "de_DE",
       {"10\u201320 Petals", "1 item, each:", "  Common 85%", "  Rare 13%", "  Epic 1,7%", "  Legendary 0,3%",
        "Opens after 5 agent-minutes"}},
      {Kind::wooden, "en_US",
       {"25\u201340 Petals", "1\u20132 items, each:", "  Common 70%", "  Rare 23%", "  Epic 6%", "  Legendary 1%",
        "Opens after 20 agent-minutes"}},
      {Kind::jade, "en_US",
       {"300\u2013400 Petals", "4 items, each:", "  Common 25%", "  Rare 40%", "  Epic 28%", "  Legendary 7%",
        "One Epic or better, always", "Opens after 480 agent-minutes"}},
      {Kind::jade, "fr_FR",
       {"300\u2013400 Petals", "4 items, each:", "  Common 25%", "  Rare 40%", "  Epic 28%", "  Legendary 7%",
        "One Epic or better, always", "Opens after 480 agent-minutes"}},
      {Kind::moonlit, "en_US",
       {"600\u2013700 Petals", "4 items, each:", "  Common 10%", "  Rare 35%", "  Epic 35%", "  Legendary 20%",
        "One Legendary, always", "Opens after 960 agent-minutes"}},
  };
  for (const Case& c : cases) EXPECT_EQ(OfferingEngine::odds(c.kind).lines(c.locale), c.lines) << c.locale;

  // Equal bounds are still written as a span for petals, and fractional
  // minutes are cut toward zero.
  OfferingOdds custom{Kind::silver, OfferingEngine::drop(Kind::silver)};
  custom.drop.petals = {7, 7};
  custom.drop.agentMinutes = 59.9;
  // A rarity missing from the table still gets its line, at 0%, so the positions of the lines
  // after it do not shift.
  custom.drop.chances.erase(Collectible::Rarity::epic);
  const auto lines = custom.lines("en_US");
  EXPECT_EQ(lines.front(), "7\u20137 Petals");
  EXPECT_EQ(lines[1], "2 items, each:");
  EXPECT_EQ(lines[4], "  Epic 0%");
  EXPECT_EQ(lines.back(), "Opens after 59 agent-minutes");
  EXPECT_EQ(OfferingOdds::guarantee,
            "A Legendary within your first 10 openings or 7 days, then at least one in every 40. Duplicates become "
            "Petals.");
}

TEST(OfferingEarning, KindForAchievements) {
  using Size = Achievement::Size;
  // The id is looked at before the size: "first-light" gives paper although its size is big, and
  // "moving-in" gives nothing although another small achievement would give paper.
  EXPECT_EQ(OfferingEngine::kind(achievement("first-light", Size::big)), Kind::paper);
  EXPECT_EQ(OfferingEngine::kind(achievement("moving-in", Size::small)), std::nullopt);
  EXPECT_EQ(OfferingEngine::kind(achievement("x", Size::small)), Kind::paper);
  EXPECT_EQ(OfferingEngine::kind(achievement("x", Size::medium)), Kind::wooden);
  // Among the sizes tried here, isFirst decides just the big one: silver when set, gold otherwise.
  EXPECT_EQ(OfferingEngine::kind(achievement("x", Size::big, true)), Kind::silver);
  EXPECT_EQ(OfferingEngine::kind(achievement("x", Size::big, false)), Kind::gold);
  EXPECT_EQ(OfferingEngine::kind(achievement("x", Size::legendary)), Kind::moonlit);
}

TEST(OfferingEarning, EarnPlacesNumberedOfferingsAndPaysWhenFull) {
  OfferingState state;
  // The two empty optionals ask for the default title and a numbered id. The flag after them asks
  // for an offering that is ready at once, which shows below as a need of 0 minutes.
  const auto first = OfferingEngine::earn(Kind::wooden, std::nullopt, std::nullopt, false, t0, state);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, filling("offering-1", Kind::wooden, t0, 20));
  const auto named = OfferingEngine::earn(Kind::paper, "Gift", "gift-7", true, t0, state);
  EXPECT_EQ(*named, (Offering{"gift-7", Kind::paper, "Gift", t0, 0, 0}));
  // Numbers come from the count of offerings earned, not from the numbered ids in use. "gift-7"
  // was the second one earned, so the next default id is 3.
  EXPECT_EQ(OfferingEngine::earn(Kind::gold, std::nullopt, std::nullopt, false, t0, state)->id, "offering-3");
  EXPECT_EQ(OfferingEngine::earn(Kind::jade, std::nullopt, std::nullopt, false, t0, state)->title, "Jade Offering");
  EXPECT_EQ(state.earned, 4);

  const OfferingState full = state;
  // All four slots are taken, so the paper offering is paid as 10 petals, the lower bound of its
  // 10 to 20 range. It does not count as earned, so it uses up no number.
  EXPECT_EQ(OfferingEngine::earn(Kind::paper, std::nullopt, std::nullopt, false, t0, state), std::nullopt);
  EXPECT_EQ(state.petals, 10);
  EXPECT_EQ(state.earned, 4);
  // Putting the old petals back and comparing whole states shows that the payment touched nothing
  // else.
  state.petals = full.petals;
  EXPECT_EQ(state, full);
}

TEST(OfferingEarning, OldestFillingOfferingByTimeThenId) {
  OfferingState state;
  // Slots 0 and 1 tie on time, so the id decides, and ids compare as text: "offering-10" sorts
  // before "offering-2" because '1' comes before '2'. Slot 2 has a lower id still but was earned a
  // second later, and time counts first.
  state.slots[0] = filling("offering-2", Kind::paper, t0, 5);
  state.slots[1] = filling("offering-10", Kind::paper, t0, 5);
  state.slots[2] = filling("offering-1", Kind::paper, t0 + 1, 5);
  state.slots[3] = filling("offering-0", Kind::paper, t0 - 1, 5, 5);  // ready: never filling
  EXPECT_EQ(OfferingEngine::opening(state)->id, "offering-10");
  // Filling slot 1 makes it ready and passes the turn to the next in order. Once slots 0 and 2 are
  // emptied, just ready offerings are left, so there is nothing to fill.
  state.slots[1]->agentMinutesDone = 5;
  EXPECT_EQ(OfferingEngine::opening(state)->id, "offering-2");
  state.slots[0].reset();
  state.slots[2].reset();
  EXPECT_EQ(OfferingEngine::opening(state), std::nullopt);
}

TEST(OfferingEarning, MinutesFillOneOfferingThenTheBankUpToSixty) {
  // 100 minutes with one paper offering filling: 5 go in, 60 wait, 35 are
  // lost. The meter counts nothing here (it starts at t0); the minutes come
  // from the bank, which is poured the same way.
  OfferingState state(0, t0, 0);
  state.slots[2] = filling("offering-1", Kind::paper, t0, 5);
  state.slots[0] = filling("housewarming", Kind::gold, t0, 0);  // ready at once: takes nothing
  state.bankedMinutes = 100;
  OfferingEngine::advance(t0, state);
  EXPECT_EQ(state.slots[2]->agentMinutesDone, 5);
  EXPECT_EQ(state.slots[0]->agentMinutesDone, 0);
  // 100 - 5 leaves 95 minutes, and the bank keeps 60 of them.
  EXPECT_EQ(state.bankedMinutes, OfferingEngine::bankLimit);
  EXPECT_EQ(OfferingEngine::opening(state), std::nullopt);
}

TEST(OfferingEarning, MinutesFromTheMeterPourOldestFirst) {
  OfferingState state(0, t0, 0);
  state.slots[0] = filling("offering-2", Kind::wooden, t0 + 5, 20);
  state.slots[1] = filling("offering-1", Kind::paper, t0, 5, 1);
  VessamireState game;
  game.offerings = state;
  // Two sessions working for ten minutes: 20 agent minutes.
  OfferingEngine::apply(work("a", t0), {}, game, t0);
  OfferingEngine::apply(work("b", t0), {}, game, t0);
  // Age decides, not slot position: slot 1 was earned five seconds earlier and takes the 4 minutes
  // it lacks (5 - 1). The other 16 of the 20 go to slot 0, which still has room, so nothing
  // reaches the bank.
  OfferingEngine::advance(t0 + 10 * minute, game.offerings);
  EXPECT_EQ(game.offerings.slots[1]->agentMinutesDone, 5);
  EXPECT_EQ(game.offerings.slots[0]->agentMinutesDone, 16);
  EXPECT_EQ(game.offerings.bankedMinutes, 0);
}

TEST(OfferingEarning, TwoOfferingsWithOneIdFillTheOneThatIsFilling) {
  // A hand-edited state file may repeat an id; the ready twin must not be
  // fed in place of the filling one (it would take nothing, for ever).
  OfferingState state(0, t0, 0);
  state.slots[0] = filling("offering-4", Kind::paper, t0, 5, 5);
  state.slots[2] = filling("offering-4", Kind::wooden, t0 + 1, 20);
  state.bankedMinutes = 30;
  // The whole offering is compared, since the id alone could not tell the twins apart.
  EXPECT_EQ(OfferingEngine::opening(state), state.slots[2]);
  OfferingEngine::advance(t0, state);
  EXPECT_EQ(state.slots[0]->agentMinutesDone, 5);
  EXPECT_EQ(state.slots[2]->agentMinutesDone, 20);
  EXPECT_EQ(state.bankedMinutes, 10);
}

TEST(OfferingEarning, EarningDrawsOnTheBank) {
  OfferingState state;
  state.bankedMinutes = 30;
  const auto wooden = OfferingEngine::earn(Kind::wooden, std::nullopt, std::nullopt, false, t0, state);
  // The returned offering shows the state before the bank was poured in. Callers who need the
  // current progress must read the slot, which already holds 20 of the 30 banked minutes.
  EXPECT_EQ(wooden->agentMinutesDone, 0);
  EXPECT_EQ(state.slots[0]->agentMinutesDone, 20);
  EXPECT_EQ(state.bankedMinutes, 10);
  // Ready at once: the bank stays where it is.
  OfferingEngine::earn(Kind::paper, std::nullopt, std::nullopt, true, t0, state);
  EXPECT_EQ(state.slots[1]->agentMinutesDone, 0);
  EXPECT_EQ(state.bankedMinutes, 10);
}

TEST(OfferingEarning, FillProgressMakesEverySlotReady) {
  OfferingState state;
  state.slots[1] = filling("offering-1", Kind::jade, t0, 480, 3);
  state.slots[3] = filling("offering-2", Kind::paper, t0, 5);
  // Progress is raised to exactly what each offering needs, whatever it had before, and empty
  // slots stay empty.
  OfferingEngine::fillProgress(state);
  EXPECT_TRUE(state.slots[1]->isReady());
  EXPECT_EQ(state.slots[3]->agentMinutesDone, 5);
  EXPECT_FALSE(state.slots[0]);
}

TEST(OfferingEarning, AchievementsThenEveryTenthMilestone) {
  VessamireState state;
  state.stats.pushes = 37;
  // The milestones already passed, 37 / 10 = 3, are recorded as given, so an existing total earns
  // nothing in hindsight.
  state.offerings = OfferingEngine::newState(t0, 37);
  EXPECT_EQ(state.offerings.milestoneOfferings, 3);
  state.stats.pushes = 39;
  EXPECT_TRUE(OfferingEngine::give({}, t0, state).empty());
  // Milestones run on the combined total: 39 pushes and 1 pull request make 40, which reaches the
  // fourth. At 39 pushes alone the count was still 3.
  state.stats.pullRequests = 1;
  const auto given = OfferingEngine::give({achievement("moving-in", Achievement::Size::small),
                                           achievement("first-light", Achievement::Size::small),
                                           achievement("big", Achievement::Size::big, true)},
                                          t0, state);
  // "moving-in" gives nothing, so three offerings come from three achievements and one milestone.
  // The achievements are served first, in the order handed in, which leaves the milestone with
  // number 3.
  ASSERT_EQ(given.size(), 3u);
  EXPECT_EQ(given[0].kind, Kind::paper);
  EXPECT_EQ(given[1].kind, Kind::silver);
  EXPECT_EQ(given[2], filling("offering-3", Kind::wooden, t0, 20));
  EXPECT_EQ(state.offerings.milestoneOfferings, 4);
}

TEST(OfferingEarning, AJumpOfFiftyGivesFourWoodenAndAJadeAsPetals) {
  VessamireState state;
  state.stats.researchRuns = 50;
  // 50 / 10 = 5 milestones are due from a count of 0. Each fifth one is a jade, the others are
  // wooden.
  const auto given = OfferingEngine::give({}, t0, state);
  EXPECT_EQ(ids(given), (std::vector<std::string>{"offering-1", "offering-2", "offering-3", "offering-4"}));
  for (const auto& offering : given) EXPECT_EQ(offering.kind, Kind::wooden);
  EXPECT_EQ(state.offerings.petals, 300);  // the fifth, a jade, found the slots full
  EXPECT_EQ(state.offerings.milestoneOfferings, 5);

  // With two slots free: n = 6 and 7 are placed, 8, 9 (wooden) and 10 (jade) are paid.
  state.offerings.slots[0].reset();
  state.offerings.slots[3].reset();
  state.stats.researchRuns = 100;
  const auto more = OfferingEngine::give({}, t0, state);
  // The ids continue at 5 although these are milestones 6 and 7, because the jade paid in petals
  // never counted as earned.
  EXPECT_EQ(ids(more), (std::vector<std::string>{"offering-5", "offering-6"}));
  EXPECT_EQ(state.offerings.petals, 300 + 25 + 25 + 300);
}

TEST(OfferingEarning, AHugeMilestoneTotalIsPaidAtOnce) {
  // A total read from a file may be enormous: the offerings past the full
  // slots are paid in one sum rather than one by one.
  VessamireState state;
  state.stats.pushes = 1'000'000'000'000;  // 10^11 milestone offerings
  const auto given = OfferingEngine::give({}, t0, state);
  EXPECT_EQ(given.size(), 4u);
  EXPECT_EQ(state.offerings.milestoneOfferings, 100'000'000'000);
  // One milestone in five is a jade, so 10^11 / 5 = 2 * 10^10. The four placed offerings are
  // milestones 1 to 4, all wooden, so they come off the wooden count. The sum paid is
  // 7,999,999,999,900 petals.
  const int64_t jades = 20'000'000'000, woodens = 100'000'000'000 - 4 - jades;
  EXPECT_EQ(state.offerings.petals, jades * 300 + woodens * 25);

  // The purse saturates instead of overflowing.
  state.stats.pushes = std::numeric_limits<int64_t>::max();
  // About 9.2 * 10^17 milestones at an average of 80 petals each would come to some 7 * 10^19,
  // well past the int64_t maximum of about 9.2 * 10^18.
  OfferingEngine::give({}, t0, state);
  EXPECT_EQ(state.offerings.petals, std::numeric_limits<int64_t>::max());
}

TEST(OfferingEarning, HousewarmingOnce) {
  OfferingState state;
  const auto given = OfferingEngine::housewarming(t0, state);
  EXPECT_EQ(given, (Offering{"housewarming", Kind::gold, "Housewarming Offering", t0, 0, 0}));
  // The second call is refused although three slots are still free, so it is the flag in the state
  // that stops it, not a lack of room.
  EXPECT_EQ(OfferingEngine::housewarming(t0, state), std::nullopt);
  EXPECT_EQ(state.earned, 1);

  OfferingState full;
  for (auto& slot : full.slots) slot = filling("x", Kind::paper, t0, 5);
  // With no free slot the gift is paid as 150 petals. The flag has to be set in this case too, or
  // each further call would pay again.
  EXPECT_EQ(OfferingEngine::housewarming(t0, full), std::nullopt);
  EXPECT_EQ(full.petals, 150);
  EXPECT_TRUE(full.housewarmingGiven);
  EXPECT_EQ(OfferingEngine::housewarming(t0, full), std::nullopt);
  EXPECT_EQ(full.petals, 150);
}

TEST(OfferingEarning, ApplyFeedsTheMeterAndGivesForAchievements) {
  VessamireState state;
  state.offerings = OfferingEngine::newState(t0, 0);
  OfferingEngine::earn(Kind::wooden, std::nullopt, std::nullopt, false, t0, state.offerings);
  EXPECT_TRUE(OfferingEngine::apply(work("a", t0), {}, state, t0).empty());
  const auto given =
      OfferingEngine::apply(work("a", t0 + 4 * minute), {achievement("x", Achievement::Size::medium)}, state, t0);
  EXPECT_EQ(ids(given), std::vector<std::string>{"offering-2"});
  // The offering is dated by the activity that earned it, not by the current time passed as the
  // last argument, which is still t0 here.
  EXPECT_EQ(given[0].earnedAt, t0 + 4 * minute);
  // One session working for four minutes makes 4 agent minutes. They go to the wooden offering
  // from before, which is older than the one just given.
  EXPECT_EQ(state.offerings.slots[0]->agentMinutesDone, 4);
}

TEST(OfferingEarning, AnActivityFarInTheFutureNeverReachesTheMeter) {
  VessamireState state;
  state.offerings = OfferingEngine::newState(t0, 0);
  OfferingEngine::earn(Kind::wooden, std::nullopt, std::nullopt, false, t0, state.offerings);
  OfferingEngine::apply(work("a", t0), {}, state, t0);

  // A day and a second ahead of now: no minutes, no move of the meter, but
  // its achievements still give.
  const AgentMinutes before = state.offerings.agentMinutes;
  // 86401 seconds is one past the accepted day. Had the meter followed this activity, it would
  // stand a day ahead and real work in between could no longer count.
  const auto given = OfferingEngine::apply(work("b", t0 + 86401), {achievement("x", Achievement::Size::small)},
                                           state, t0);
  EXPECT_EQ(ids(given), std::vector<std::string>{"offering-2"});
  EXPECT_EQ(state.offerings.agentMinutes, before);
  EXPECT_EQ(state.offerings.agentMinutes.through(), t0);

  // So later work still fills.
  OfferingEngine::apply(work("a", t0 + 5 * minute), {}, state, t0 + 5 * minute);
  // Session "a" has been at work since t0, so its five minutes arrive in full. The rejected
  // activity of "b" added none.
  EXPECT_EQ(state.offerings.slots[0]->agentMinutesDone, 5);

  // Exactly a day ahead is still taken in.
  OfferingEngine::apply(work("a", t0 + 5 * minute + 86400), {}, state, t0 + 5 * minute);
  EXPECT_EQ(state.offerings.agentMinutes.through(), t0 + 5 * minute + 86400);
}

}  // namespace offeringEarningTests
}  // namespace
}  // namespace vessamire
