/*
 * Exercises the offering engine: wearing and previewing looks, the morning offering, the day's
 * shop and buying from it. The engine holds the catalogue and calendar, while what has been
 * earned, owned and worn lives in an OfferingState that equip, unequip, morning and buy change in
 * place. The shop is worked out anew on each call from the catalogue, the shop seed, the day
 * number, what is owned and what was bought today. The expected ids are exact results of the
 * standard catalogue and the seeded generator, so a change to either can break them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Offerings/OfferingEngine.h"
#include "Stats/Stats.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace offeringShopTests {

using Kind = Offering::Kind;
using Rarity = Collectible::Rarity;
using Equipped = std::map<std::string, std::string, std::less<>>;

// UTC keeps day numbers independent of the machine's time zone; the catalogue is a parameter so
// that a test can pass a reduced one.
OfferingEngine engine(CollectibleCatalogue catalogue = CollectibleCatalogue::standard()) {
  return OfferingEngine(std::move(catalogue), Calendar(TimeZone::utc(), WeekendRule::saturdayAndSunday()));
}

// Noon by default, so that adding an hour stays within the same day.
Time at(int year, int month, int day, int hour = 12) {
  return *TimeZone::utc().instant({year, month, day, hour, 0});
}

// Keeps the order of the items, so comparing the result also checks their place on the shelf.
std::vector<std::string> ids(const std::vector<Collectible>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.id);
  return out;
}

TEST(OfferingLooks, EquipReplacesWhatTheTargetWears) {
  const OfferingEngine standard = engine();
  OfferingState state;
  state.collection = {"effect.leaves", "effect.hearts", "mat.moss"};
  EXPECT_FALSE(standard.equip("mat.moonlit", state));  // not owned
  state.collection.push_back("nowhere.thing");
  EXPECT_FALSE(standard.equip("nowhere.thing", state));  // not in the catalogue
  EXPECT_TRUE(state.equipped.empty());
  EXPECT_TRUE(standard.equip("effect.leaves", state));
  EXPECT_TRUE(standard.equip("effect.hearts", state));
  EXPECT_TRUE(standard.equip("mat.moss", state));
  // Both effects share the target "effect", so the second equip overwrote the first; the mat has
  // its own key and is untouched.
  EXPECT_EQ(state.equipped, (Equipped{{"effect", "effect.hearts"}, {"mat", "mat.moss"}}));

  // Removal goes by the worn id: effect.leaves was already replaced by effect.hearts, so both
  // entries stay.
  OfferingEngine::unequip("effect.leaves", state);
  EXPECT_EQ(state.equipped.size(), 2u);
  // Puts the same id under a second key to show that unequip removes both entries with that value.
  state.equipped["odd"] = "mat.moss";
  OfferingEngine::unequip("mat.moss", state);
  EXPECT_EQ(state.equipped, (Equipped{{"effect", "effect.hearts"}}));
}

TEST(OfferingLooks, LooksOfTheEquippedAndAPreview) {
  const OfferingEngine standard = engine();
  OfferingState state;
  state.equipped = {{"mat", "mat.moss"}, {"frog", "frog.mint"}, {"effect", "effect.leaves"}, {"room", "room.garden"}};
  // Each kind ends in its own field: mat.moss becomes the variant moss, frog.mint the character
  // frog-mint, effect.leaves the effect leaf and room.garden the theme garden.
  const RoomLooks plain = standard.looks(state, std::nullopt);
  EXPECT_EQ(plain.variants, (Equipped{{"mat", "moss"}}));
  EXPECT_EQ(plain.characters, (Equipped{{"frog", "frog-mint"}}));
  EXPECT_EQ(plain.effect, "leaf");
  EXPECT_EQ(plain.theme, "garden");
  EXPECT_EQ(standard.looks(state), (OfferingEngine::Looks{plain.variants, plain.characters}));

  const OfferingState before = state;
  RoomLooks preview = standard.looks(state, "mat.moonlit");  // not owned: still shown
  // The previewed mat takes the place of moss in the result only; the comparison with before shows
  // that the state keeps moss.
  EXPECT_EQ(preview.variants, (Equipped{{"mat", "moonlit"}}));
  EXPECT_EQ(standard.looks(state, "room.winter").theme, "winter");
  EXPECT_EQ(standard.looks(state, "no.such"), plain);
  EXPECT_EQ(state, before);

  // Ids the catalogue does not know are passed over.
  state.equipped["lamp"] = "lamp.gone";
  EXPECT_EQ(standard.looks(state, std::nullopt), plain);
}

TEST(OfferingMorning, OncePerCalendarDay) {
  const OfferingEngine standard = engine();
  OfferingState state;
  const auto first = standard.morning(at(2026, 1, 15, 7), state, std::nullopt);
  ASSERT_TRUE(first);
  // The id is built from the day number, 20260115, and the offering's time is the moment passed to
  // morning.
  const Offering expected{"morning-20260115", Kind::paper, "Morning Offering", at(2026, 1, 15, 7), 0, 0};
  EXPECT_EQ(*first, (OfferingEngine::Morning{OfferingEngine::Morning::Slotted{expected}}));
  EXPECT_EQ(state.slots[0], expected);
  EXPECT_EQ(state.earned, 1);
  EXPECT_EQ(state.lastMorningDay, 20260115);
  // Sixteen hours later it is still 15 January, so nothing is given and the count stays at 1.
  EXPECT_EQ(standard.morning(at(2026, 1, 15, 23), state, std::nullopt), std::nullopt);
  EXPECT_EQ(state.earned, 1);
  // Midnight already belongs to the new day. The skipped 16 January is not made up for: the
  // offering returned carries the id of the 17th.
  const auto next = standard.morning(at(2026, 1, 17, 0), state, std::nullopt);
  ASSERT_TRUE(next);
  EXPECT_EQ(std::get<OfferingEngine::Morning::Slotted>(next->value).offering.id, "morning-20260117");
  // The slotted offering opens at once.
  EXPECT_TRUE(standard.open("morning-20260115", state, at(2026, 1, 17), std::nullopt, std::nullopt, std::nullopt));
}

TEST(OfferingMorning, FullSlotsOpenItAtOnce) {
  const OfferingEngine standard = engine();
  OfferingState state;
  // With each slot taken there is no place to put the morning offering, so morning must return the
  // Opened alternative.
  for (size_t i = 0; i < state.slots.size(); ++i) {
    state.slots[i] = Offering{"offering-" + std::to_string(i + 1), Kind::gold, "Gold Offering", 0, 180, 0};
  }
  state.earned = 4;
  const auto slots = state.slots;
  const auto morning = standard.morning(at(2026, 1, 15), state, std::nullopt);
  ASSERT_TRUE(morning);
  const auto& opened = std::get<OfferingEngine::Morning::Opened>(morning->value).contents;
  EXPECT_EQ(opened.offeringID, "morning-20260115");
  EXPECT_EQ(opened.petals, 11);  // paper from generator state 0
  EXPECT_EQ(ids(opened.items), std::vector<std::string>{"effect.hearts"});
  EXPECT_EQ(state.petals, 11);
  EXPECT_EQ(state.slots, slots);
  // An offering opened on arrival raises openings but not earned, unlike a slotted one, which took
  // earned from 0 to 1 in the test above.
  EXPECT_EQ(state.earned, 4);
  EXPECT_EQ(state.openings, 1);
  EXPECT_EQ(state.lastMorningDay, 20260115);
  EXPECT_EQ(standard.morning(at(2026, 1, 15, 20), state, std::nullopt), std::nullopt);
}

TEST(OfferingShop, TheDaysShelves) {
  const OfferingEngine standard = engine();
  const OfferingState state;  // shop seed 0x53484F50, nothing owned
  const Shop first = standard.shop(at(2026, 1, 15), state);
  EXPECT_EQ(first.day, 20260115);
  EXPECT_EQ(ids(first.daily), (std::vector<std::string>{"floor-cushion.saffron", "robot.silver", "candles.moonlit"}));
  ASSERT_TRUE(first.featured);
  EXPECT_EQ(first.featured->id, "wood-stove.jade");
  EXPECT_EQ(first.featured->rarity, Rarity::epic);
  // Another hour of the same day gives an equal shop.
  EXPECT_EQ(standard.shop(at(2026, 1, 15, 23), state), first);

  const Shop second = standard.shop(at(2026, 1, 16, 1), state);
  EXPECT_EQ(ids(second.daily),
            (std::vector<std::string>{"small-bookcase.cherry", "potted-palm.tall", "cat-black.smoke"}));
  EXPECT_EQ(second.featured->id, "cat-black.ember");
  EXPECT_EQ(ids(second.items()), (std::vector<std::string>{"small-bookcase.cherry", "potted-palm.tall",
                                                            "cat-black.smoke", "cat-black.ember"}));
  EXPECT_EQ(Shop::price(Rarity::common), 60);
  EXPECT_EQ(Shop::price(Rarity::rare), 150);
  EXPECT_EQ(Shop::price(Rarity::epic), 400);
  EXPECT_EQ(Shop::price(Rarity::legendary), 900);
}

// The first day from 20260101 on whose shop features that rarity.
Time dayFeaturing(const OfferingEngine& engine, const OfferingState& state, Rarity rarity) {
  // Has no upper limit and ends only on a match. A rarity other than legendary selects the first
  // day without a legendary, so the helper is meaningful for epic and legendary only.
  for (int day = 1;; ++day) {
    const Time date = at(2026, 1, day);
    const uint64_t day_number = static_cast<uint64_t>(Stats::dayNumber(date, engine.calendar));
    // Repeats the engine's seeding for the day: the shop seed XORed with the day number (20260115
    // for 15 January) times a 64-bit constant, wrapping on overflow. The generator is a fresh one,
    // so the state stays as it was. If the engine's formula changes, this line must change with
    // it.
    SeededRandom random(state.shopSeed.state ^ (day_number * 0x9E3779B97F4A7C15ULL));
    // A first draw divisible by 4 means legendary: 8 would match legendary, 9 epic.
    if ((random.next() % 4 == 0) == (rarity == Rarity::legendary)) return date;
  }
}

TEST(OfferingShop, FeaturedRarityFollowsTheFirstDraw) {
  const OfferingEngine standard = engine();
  const OfferingState state;
  EXPECT_EQ(standard.shop(dayFeaturing(standard, state, Rarity::legendary), state).featured->rarity,
            Rarity::legendary);
  EXPECT_EQ(standard.shop(dayFeaturing(standard, state, Rarity::epic), state).featured->rarity, Rarity::epic);
}

TEST(OfferingShop, OwnedCollectiblesLeaveTheShelves) {
  const OfferingEngine standard = engine();
  OfferingState state;
  // With every common owned, the two common places stay empty instead of being filled from another
  // rarity, and the remaining pick is the same as for an empty collection.
  for (const auto& common : standard.collectibles.collectibles(Rarity::common)) state.collection.push_back(common.id);
  const Shop shop = standard.shop(at(2026, 1, 15), state);
  EXPECT_EQ(ids(shop.daily), std::vector<std::string>{"candles.moonlit"});

  // One owned common: the next of the shuffled pool moves up.
  OfferingState one;
  one.collection = {"floor-cushion.saffron"};
  const Shop moved = standard.shop(at(2026, 1, 15), one);
  EXPECT_EQ(moved.daily[0].id, "robot.silver");
  EXPECT_EQ(moved.daily.size(), 3u);
  EXPECT_NE(moved.daily[1].id, "floor-cushion.saffron");

  // A catalogue without epics or legendaries has no featured collectible.
  CollectibleCatalogue plain;
  for (const auto& entry : CollectibleCatalogue::standard().entries) {
    // Relies on the rarities being ordered, so that common and rare pass while epic and legendary
    // do not.
    if (entry.collectible.rarity <= Rarity::rare) plain.entries.push_back(entry);
  }
  EXPECT_EQ(engine(plain).shop(at(2026, 1, 15), OfferingState()).featured, std::nullopt);
}

TEST(OfferingShop, BuyingTheFeaturedLegendary) {
  const OfferingEngine standard = engine();
  OfferingState state;
  const Time date = dayFeaturing(standard, state, Rarity::legendary);
  const std::string featured = standard.shop(date, state).featured->id;
  // One petal short of the legendary price of 900. Comparing the whole state shows that a refused
  // purchase writes nothing.
  state.petals = 899;
  const OfferingState poor = state;
  EXPECT_FALSE(standard.buy(featured, date, state));
  EXPECT_EQ(state, poor);
  state.petals = 900;
  EXPECT_TRUE(standard.buy(featured, date, state));
  EXPECT_EQ(state.petals, 0);
  EXPECT_EQ(state.collection, std::vector<std::string>{featured});
  EXPECT_EQ(state.boughtToday, std::vector<std::string>{featured});
  EXPECT_EQ(state.shopDay, Stats::dayNumber(date, standard.calendar));
  // An hour later is the same day. The item is now owned, which would otherwise take it off the
  // shelves, but its entry in boughtToday keeps it there.
  EXPECT_EQ(standard.shop(date + 3600, state).featured->id, featured);  // stays for the day
  state.petals = 5000;
  EXPECT_FALSE(standard.buy(featured, date, state));  // owned
  EXPECT_EQ(state.petals, 5000);
  EXPECT_FALSE(standard.buy("mat.moonlit", date, state));  // not on today's shelves
}

TEST(OfferingShop, ANewDaysPurchaseForgetsYesterdays) {
  const OfferingEngine standard = engine();
  OfferingState state;
  state.petals = 1000;
  ASSERT_TRUE(standard.buy("floor-cushion.saffron", at(2026, 1, 15), state));
  // 1000 less the common price of 60.
  EXPECT_EQ(state.petals, 940);
  // A variant of a piece that wears nothing is worn at once.
  EXPECT_EQ(state.equipped, (Equipped{{"floor-cushion", "floor-cushion.saffron"}}));
  ASSERT_TRUE(standard.buy("small-bookcase.cherry", at(2026, 1, 16), state));
  EXPECT_EQ(state.shopDay, 20260116);
  // The first purchase on a new day restarts the list instead of adding to it.
  EXPECT_EQ(state.boughtToday, std::vector<std::string>{"small-bookcase.cherry"});
  // Yesterday's purchase is owned and no longer bought today: off the shelf.
  const Shop back = standard.shop(at(2026, 1, 15), state);
  EXPECT_EQ(ids(back.daily)[0], "robot.silver");
}

TEST(OfferingShop, BoughtEffectsAreNotWornUntilEquipped) {
  const OfferingEngine standard = engine();
  OfferingState state;
  // More than the highest price of 900, so petals cannot stop the purchase.
  state.petals = 10000;
  state.collection = {"effect.leaves"};
  // The effect target starts occupied, unlike the cushion's in the test above, so a purchase must
  // leave it alone.
  state.equipped = {{"effect", "effect.leaves"}};
  // Find a day whose common shelves hold an effect.
  for (int day = 1; day <= 31; ++day) {
    const Shop shop = standard.shop(at(2026, 3, day), state);
    // The shop is a separate value, so item stays valid while buy changes the state.
    for (const auto& item : shop.daily) {
      if (item.kind != Collectible::Kind::effect) continue;
      ASSERT_TRUE(standard.buy(item.id, at(2026, 3, day), state));
      EXPECT_EQ(state.equipped, (Equipped{{"effect", "effect.leaves"}}));
      EXPECT_TRUE(standard.equip(item.id, state));
      EXPECT_EQ(state.equipped, (Equipped{{"effect", item.id}}));
      return;
    }
  }
  FAIL() << "no effect on the shelves in March";
}

}  // namespace offeringShopTests
}  // namespace
}  // namespace vessamire
