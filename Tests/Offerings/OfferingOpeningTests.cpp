#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Offerings/OfferingEngine.h"
#include "Resident/ResidentCharacter.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace offeringOpeningTests {

using Kind = Offering::Kind;
using Rarity = Collectible::Rarity;
constexpr Time t0 = 800000000;  // some instant, seconds since 2001
constexpr Time day = 86400;

OfferingEngine engine(CollectibleCatalogue catalogue = CollectibleCatalogue::standard(),
                      TimeZone zone = TimeZone::utc()) {
  return OfferingEngine(std::move(catalogue), Calendar(std::move(zone), WeekendRule::saturdayAndSunday()));
}

// A state holding one ready offering of that kind in its first slot.
OfferingState holding(Kind kind, std::string id = "offering-1") {
  OfferingState state;
  state.slots[0] = Offering{std::move(id), kind, "T", t0, 0, 0};
  return state;
}

std::vector<std::string> ids(const std::vector<Collectible>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.id);
  return out;
}

std::optional<OfferingContents> open(const OfferingEngine& engine, OfferingState& state, std::string id = "offering-1",
                                     std::optional<Time> installedAt = std::nullopt) {
  return engine.open(id, state, t0, installedAt, std::nullopt, std::nullopt);
}

// The rarities the drawn branch would roll for a drop from this generator
// state, before any guarantee: skips the petal and count draws.
std::vector<Rarity> rollsFrom(uint64_t seed, const OfferingDrop& drop) {
  SeededRandom random(seed);
  random.next();
  const int64_t count = random.intIn(drop.items.lower, drop.items.upper);
  std::vector<Rarity> rolls;
  for (int64_t i = 0; i < count; ++i) rolls.push_back(OfferingEngine::roll(drop.chances, random));
  return rolls;
}

// The first seed from 0 on whose rolls satisfy the test.
template <typename Test>
uint64_t seedWhere(const OfferingDrop& drop, Test test) {
  for (uint64_t seed = 0;; ++seed) {
    if (test(rollsFrom(seed, drop))) return seed;
  }
}

TEST(OfferingOpening, PaperFromStateZero) {
  const OfferingEngine standard = engine();
  OfferingState state = holding(Kind::paper);
  const auto contents = open(standard, state);
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->offeringID, "offering-1");
  EXPECT_EQ(contents->petals, 11);
  EXPECT_EQ(ids(contents->items), std::vector<std::string>{"effect.hearts"});
  EXPECT_TRUE(contents->duplicateIDs.empty());
  EXPECT_EQ(state.random.state, 0x78DDE6E5FD29F054ULL);
  EXPECT_EQ(state.petals, 11);
  EXPECT_EQ(state.collection, std::vector<std::string>{"effect.hearts"});
  EXPECT_TRUE(state.equipped.empty());  // an effect is never equipped by opening
  EXPECT_FALSE(state.slots[0]);
  EXPECT_EQ(state.openings, 1);
  EXPECT_EQ(state.openingsSinceLegendary, 1);
  EXPECT_EQ(state.legendaries, 0);

  // The tenth opening with no legendary yet: the single item is raised.
  OfferingState due = holding(Kind::paper);
  due.openings = 9;
  const auto raised = open(standard, due);
  EXPECT_EQ(raised->petals, 11);
  EXPECT_EQ(ids(raised->items), std::vector<std::string>{"room.sakura-spring"});
  EXPECT_EQ(due.random.state, 0x78DDE6E5FD29F054ULL);
  EXPECT_EQ(due.legendaries, 1);
  EXPECT_EQ(due.openingsSinceLegendary, 0);
  EXPECT_EQ(due.openings, 10);
}

TEST(OfferingOpening, JadeFromStateZero) {
  OfferingState state = holding(Kind::jade);
  const auto contents = open(engine(), state);
  EXPECT_EQ(contents->petals, 367);
  EXPECT_EQ(ids(contents->items),
            (std::vector<std::string>{"mat.moss", "candles.moonlit", "robot.moonlit", "room.rainy-evening"}));
  EXPECT_EQ(state.random.state, 0x2E2AC13EF8E8D8D2ULL);
  // The rug and the skin are worn at once; the candles too; the theme is not.
  EXPECT_EQ(state.equipped, (std::map<std::string, std::string, std::less<>>{
                                {"mat", "mat.moss"}, {"candles", "candles.moonlit"}, {"robot", "robot.moonlit"}}));
}

TEST(OfferingOpening, OnlyReadyOfferingsInASlotOpen) {
  const OfferingEngine standard = engine();
  OfferingState state = holding(Kind::paper);
  state.slots[1] = Offering{"offering-2", Kind::wooden, "T", t0, 20, 19.5};
  const OfferingState before = state;
  EXPECT_EQ(open(standard, state, "offering-9"), std::nullopt);
  EXPECT_EQ(open(standard, state, "offering-2"), std::nullopt);
  EXPECT_EQ(state, before);
}

TEST(OfferingOpening, HousewarmingGivesASkinAndTheRugWithoutDrawing) {
  struct Case {
    std::optional<ResidentCharacter> resident;
    std::optional<AgentKind> favourite;
    std::optional<AgentKind> meterFavourite;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {ResidentCharacter::cybunny, AgentKind::codex, std::nullopt, {"cybunny.moonlit", "mat.moonlit"}},
      {std::nullopt, AgentKind::codex, std::nullopt, {"robot.brass", "mat.moonlit"}},
      {std::nullopt, std::nullopt, std::nullopt, {"frog.midnight", "mat.moonlit"}},
      {std::nullopt, AgentKind::warp, std::nullopt, {"frog.midnight", "mat.moonlit"}},
      {std::nullopt, std::nullopt, AgentKind::cursor, {"cat-white.sakura", "mat.moonlit"}},
      {std::nullopt, AgentKind::openCode, AgentKind::cursor, {"cat-black.smoke", "mat.moonlit"}},
      {ResidentCharacter::blackCat, std::nullopt, AgentKind::cursor, {"cat-black.smoke", "mat.moonlit"}},
  };
  const OfferingEngine standard = engine();
  for (const Case& c : cases) {
    OfferingState state = holding(Kind::gold, "housewarming");
    state.random = SeededRandom(1234);
    if (c.meterFavourite) {
      state.agentMinutes.apply(AgentActivity{"s", "s", t0, events::SessionStarted{*c.meterFavourite, std::nullopt,
                                                                                  std::nullopt}});
    }
    const auto contents = standard.open("housewarming", state, t0, std::nullopt, c.favourite, c.resident);
    ASSERT_TRUE(contents);
    EXPECT_EQ(ids(contents->items), c.items);
    EXPECT_EQ(contents->petals, 150);
    EXPECT_EQ(state.petals, 150);
    EXPECT_EQ(state.random.state, 1234u);
    EXPECT_EQ(state.openings, 1);
    EXPECT_EQ(state.equipped.at("mat"), "mat.moonlit");
  }
}

TEST(OfferingOpening, JadeGuaranteesAnEpic) {
  const OfferingEngine standard = engine();
  const OfferingDrop jade = OfferingEngine::drop(Kind::jade);
  const uint64_t low = seedWhere(jade, [](const auto& rolls) {
    return std::all_of(rolls.begin(), rolls.end(), [](Rarity r) { return r <= Rarity::rare; }) &&
           rolls.back() == Rarity::common;
  });
  OfferingState state = holding(Kind::jade);
  state.random = SeededRandom(low);
  auto contents = open(standard, state);
  std::vector<Rarity> expected = rollsFrom(low, jade);
  expected.back() = Rarity::epic;
  std::sort(expected.begin(), expected.end());
  std::vector<Rarity> got;
  for (const auto& item : contents->items) got.push_back(item.rarity);
  EXPECT_EQ(got, expected);

  // An epic rolled first: nothing is raised.
  const uint64_t epicFirst = seedWhere(jade, [](const auto& rolls) {
    return rolls.front() == Rarity::epic && rolls.back() == Rarity::common &&
           std::count(rolls.begin(), rolls.end(), Rarity::legendary) == 0;
  });
  state = holding(Kind::jade);
  state.random = SeededRandom(epicFirst);
  contents = open(standard, state);
  expected = rollsFrom(epicFirst, jade);
  std::sort(expected.begin(), expected.end());
  got.clear();
  for (const auto& item : contents->items) got.push_back(item.rarity);
  EXPECT_EQ(got, expected);
}

TEST(OfferingOpening, LegendaryDueEveryFortiethOpening) {
  const OfferingEngine standard = engine();
  OfferingState state;
  state.legendaries = 1;
  state.openings = 100;
  state.openingsSinceLegendary = 38;
  EXPECT_FALSE(standard.pityIsDue(state, t0, t0 - 100 * day));
  state.openingsSinceLegendary = 39;
  EXPECT_TRUE(standard.pityIsDue(state, t0, std::nullopt));

  // A silver offering whose rolls hold no legendary: the first of its
  // highest rolled rarities becomes legendary.
  const OfferingDrop silver = OfferingEngine::drop(Kind::silver);
  const uint64_t seed = seedWhere(silver, [](const auto& rolls) { return rolls[0] == Rarity::rare && rolls[1] == Rarity::rare; });
  state.slots[0] = Offering{"offering-1", Kind::silver, "T", t0, 0, 0};
  state.random = SeededRandom(seed);
  const auto contents = open(standard, state);
  ASSERT_EQ(contents->items.size(), 2u);
  EXPECT_EQ(contents->items[0].rarity, Rarity::rare);
  EXPECT_EQ(contents->items[1].rarity, Rarity::legendary);
  EXPECT_EQ(state.legendaries, 2);
  EXPECT_EQ(state.openingsSinceLegendary, 0);
}

TEST(OfferingOpening, FirstLegendaryByTheSeventhCalendarDay) {
  // In a zone eight hours behind UTC, an install late on the 10th and an
  // opening early on the 16th are six calendar days apart (the seventh day)
  // though only five days and an hour have passed.
  const auto zone = TimeZone::fixed(-8 * 3600);
  ASSERT_TRUE(zone);
  const OfferingEngine local = engine(CollectibleCatalogue::standard(), *zone);
  const Calendar& calendar = local.calendar;
  const Time installed = *calendar.instant({2026, 1, 10, 23, 30});
  OfferingState second;
  second.openings = 1;
  EXPECT_TRUE(local.pityIsDue(second, installed + 6 * day, installed));   // the same time six days on
  EXPECT_FALSE(local.pityIsDue(second, installed + 5 * day, installed));  // five days on
  EXPECT_TRUE(local.pityIsDue(second, *calendar.instant({2026, 1, 16, 0, 30}), installed));
  EXPECT_FALSE(local.pityIsDue(second, *calendar.instant({2026, 1, 15, 23, 59}), installed));
  EXPECT_FALSE(local.pityIsDue(second, installed + 6 * day, std::nullopt));
  // In UTC the same two instants are five days apart.
  EXPECT_FALSE(engine().pityIsDue(second, *calendar.instant({2026, 1, 16, 0, 30}), installed));
  // Once a legendary came, the days no longer matter.
  second.legendaries = 1;
  EXPECT_FALSE(local.pityIsDue(second, installed + 60 * day, installed));

  // Opening on the seventh day raises the paper offering's item.
  OfferingState state = holding(Kind::paper);
  state.openings = 1;
  const auto contents = local.open("offering-1", state, installed + 6 * day, installed, std::nullopt, std::nullopt);
  EXPECT_EQ(ids(contents->items), std::vector<std::string>{"room.sakura-spring"});
}

TEST(OfferingOpening, DuplicatesBecomePetals) {
  const OfferingEngine standard = engine();
  struct Case {
    std::string owned;  // what a paper opening from state 0 or 9 openings draws
    int64_t openings;
    int64_t duplicatePetals;
  };
  const Case cases[] = {{"effect.hearts", 0, 5}, {"room.sakura-spring", 9, 100}};
  for (const Case& c : cases) {
    OfferingState state = holding(Kind::paper);
    state.openings = c.openings;
    state.collection = {c.owned};
    const auto contents = open(standard, state);
    EXPECT_EQ(ids(contents->items), std::vector<std::string>{c.owned});
    EXPECT_EQ(contents->duplicateIDs, std::set<std::string>{c.owned});
    EXPECT_EQ(contents->petalsFromDuplicates, c.duplicatePetals);
    EXPECT_EQ(contents->petals, 11);
    EXPECT_EQ(state.petals, 11 + c.duplicatePetals);
    EXPECT_EQ(state.collection, std::vector<std::string>{c.owned});
  }
  EXPECT_EQ(OfferingEngine::duplicatePetals(Rarity::rare), 15);
  EXPECT_EQ(OfferingEngine::duplicatePetals(Rarity::epic), 40);

  // The same collectible drawn twice in one opening: added once, the second paid.
  CollectibleCatalogue single;
  for (const auto& entry : CollectibleCatalogue::standard().entries) {
    if (entry.collectible.rarity != Rarity::common || entry.collectible.id == "mat.moss") single.entries.push_back(entry);
  }
  const OfferingEngine narrow = engine(single);
  const uint64_t seed = seedWhere(OfferingEngine::drop(Kind::gold), [](const auto& rolls) {
    return std::count(rolls.begin(), rolls.end(), Rarity::common) >= 2;
  });
  OfferingState state = holding(Kind::gold);
  state.random = SeededRandom(seed);
  const auto contents = open(narrow, state);
  EXPECT_EQ(contents->items[0].id, "mat.moss");
  EXPECT_EQ(contents->items[1].id, "mat.moss");
  EXPECT_EQ(contents->duplicateIDs.count("mat.moss"), 1u);
  EXPECT_EQ(std::count(state.collection.begin(), state.collection.end(), "mat.moss"), 1);
  EXPECT_GE(contents->petalsFromDuplicates, 5);
  EXPECT_EQ(state.petals, contents->petals + contents->petalsFromDuplicates);
}

TEST(OfferingOpening, NewVariantsAreWornOnlyWhereNothingIsWorn) {
  OfferingState state = holding(Kind::jade);
  state.equipped["robot"] = "robot.silver";
  state.collection = {"robot.silver"};
  (void)open(engine(), state);
  EXPECT_EQ(state.equipped.at("robot"), "robot.silver");
  EXPECT_EQ(state.equipped.at("mat"), "mat.moss");
  EXPECT_FALSE(state.equipped.contains("room"));
  EXPECT_EQ(state.collection.size(), 5u);
}

TEST(OfferingOpening, AnEmptyPoolGivesNoItemAndDrawsNothing) {
  // A catalogue without legendaries: when the guarantee raises the paper
  // offering's only item to legendary, it is left out and no pick is drawn.
  CollectibleCatalogue noLegendaries;
  for (const auto& entry : CollectibleCatalogue::standard().entries) {
    if (entry.collectible.rarity != Rarity::legendary) noLegendaries.entries.push_back(entry);
  }
  const OfferingEngine narrow = engine(noLegendaries);
  OfferingState state = holding(Kind::paper);
  state.openings = 9;
  const auto contents = open(narrow, state);
  ASSERT_TRUE(contents);
  EXPECT_TRUE(contents->items.empty());
  EXPECT_EQ(contents->petals, 11);
  SeededRandom threeDraws(0);
  for (int i = 0; i < 3; ++i) threeDraws.next();
  EXPECT_EQ(state.random, threeDraws);
  EXPECT_EQ(state.petals, 11);
  EXPECT_EQ(state.legendaries, 0);
  EXPECT_EQ(state.openings, 10);

  // An empty catalogue opens to petals alone.
  const OfferingEngine empty = engine(CollectibleCatalogue{});
  OfferingState jade = holding(Kind::jade);
  const auto petalsOnly = open(empty, jade);
  EXPECT_EQ(petalsOnly->petals, 367);
  EXPECT_TRUE(petalsOnly->items.empty());
  OfferingState housewarming = holding(Kind::gold, "housewarming");
  EXPECT_TRUE(open(empty, housewarming, "housewarming")->items.empty());
}

TEST(OfferingOpening, RollWalksTheChances) {
  const auto paper = OfferingEngine::drop(Kind::paper).chances;
  struct Case {
    uint64_t r;
    Rarity rarity;
  };
  // Seeds whose first next() modulo 1000 is the wanted value are found by search.
  const Case cases[] = {{0, Rarity::common}, {849, Rarity::common}, {850, Rarity::rare}, {979, Rarity::rare},
                        {980, Rarity::epic}, {996, Rarity::epic},   {997, Rarity::legendary}, {999, Rarity::legendary}};
  for (const Case& c : cases) {
    uint64_t seed = 0;
    while (SeededRandom(seed).next() % 1000 != c.r) ++seed;
    SeededRandom random(seed);
    EXPECT_EQ(OfferingEngine::roll(paper, random), c.rarity) << c.r;
    SeededRandom again(seed);
    EXPECT_EQ(OfferingEngine::roll({{Rarity::rare, 100}}, again), c.r < 100 ? Rarity::rare : Rarity::common);
  }
}

}  // namespace offeringOpeningTests
}  // namespace
}  // namespace vessamire
