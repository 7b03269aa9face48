/*
 * Checks the values that make up an offering: its progress, the collectibles, the contents of an
 * opened offering, and the standard catalogue. The JSON tests encode a value, decode it back, then
 * remove or change one key at a time and expect decoding to refuse it. The catalogue tests pin its
 * size, order and lookups, and other tests borrow its entries as samples, so a change to the
 * standard entries can fail tests that are not about the catalogue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/JsonCoding.h"
#include "Offerings/Collectible.h"
#include "Offerings/CollectibleCatalogue.h"
#include "Offerings/Offering.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace collectibleTests {

// Keeps the order, so a comparison of the ids checks the sequence as well as the members.
std::vector<std::string> ids(const std::vector<Collectible>& collectibles) {
  std::vector<std::string> result;
  for (const auto& collectible : collectibles) result.push_back(collectible.id);
  return result;
}

Offering offering(std::string id, double needed, double done) {
  return Offering{std::move(id), Offering::Kind::silver, "Silver Offering", 1000, needed, done};
}

TEST(Offering, ProgressAndReadiness) {
  struct Case {
    double needed, done, progress;
    bool ready;
  };
  // A need of zero or less counts as met, progress 1, which also avoids dividing by zero. Progress
  // is capped above, 25 of 20 giving 1, but not below: -5 of 10 gives -0.5.
  const Case cases[] = {{0, 0, 1, true}, {20, 25, 1, true}, {20, 5, 0.25, false}, {20, 20, 1, true},
                        {-5, 0, 1, true}, {10, -5, -0.5, false}};
  for (const Case& c : cases) {
    const Offering o = offering("offering-1", c.needed, c.done);
    EXPECT_EQ(o.progress(), c.progress) << c.needed << " " << c.done;
    EXPECT_EQ(o.isReady(), c.ready) << c.needed << " " << c.done;
  }
}

// The kind has no say in it, and the id is matched exactly, capital letters included.
TEST(Offering, HousewarmingIsAMatterOfTheId) {
  EXPECT_TRUE(offering("housewarming", 0, 0).isHousewarming());
  Offering moonlit = offering("housewarming", 0, 0);
  moonlit.kind = Offering::Kind::moonlit;
  EXPECT_TRUE(moonlit.isHousewarming());
  EXPECT_FALSE(offering("offering-1", 0, 0).isHousewarming());
  EXPECT_FALSE(offering("Housewarming", 0, 0).isHousewarming());
  EXPECT_EQ(Offering::housewarmingTitle, "Housewarming Offering");
  EXPECT_EQ(Offering::morningTitle, "Morning Offering");
}

// The list follows the order in which allCases gives the kinds, so a new or moved kind changes the
// expected names.
TEST(Offering, KindNames) {
  std::vector<std::string> names;
  for (Offering::Kind kind : allCases<Offering::Kind>()) names.emplace_back(Offering::name(kind));
  EXPECT_EQ(names, (std::vector<std::string>{"Paper", "Wooden", "Silver", "Gold", "Jade", "Moonlit"}));
}

TEST(Offering, JsonHasAllSixKeys) {
  const Offering o{"offering-3", Offering::Kind::jade, "Jade Offering", 12.5, 30, 7.25};
  // The keys come out in alphabetical order, so the text can be compared whole.
  EXPECT_EQ(json::write(json::encode(o)),
            R"({"agentMinutesDone":7.25,"agentMinutesNeeded":30,"earnedAt":12.5,"id":"offering-3","kind":"jade","title":"Jade Offering"})");
  EXPECT_EQ(json::decode<Offering>(json::encode(o)).value(), o);
  // No key has a default: losing any one of the six refuses the offering.
  for (const char* key : {"id", "kind", "title", "earnedAt", "agentMinutesNeeded", "agentMinutesDone"}) {
    Json partial = json::encode(o);
    partial.erase(key);
    EXPECT_FALSE(json::decode<Offering>(partial).hasValue()) << key;
  }
  Json badKind = json::encode(o);
  // An unknown kind is refused too, and does not fall back to one of the known kinds.
  badKind["kind"] = "bronze";
  EXPECT_FALSE(json::decode<Offering>(badKind).hasValue());
}

TEST(Collectible, RarityOrderNamesAndJson) {
  using R = Collectible::Rarity;
  EXPECT_LT(R::common, R::rare);
  EXPECT_LT(R::epic, R::legendary);
  EXPECT_EQ(Collectible::rarityName(R::legendary), "Legendary");
  EXPECT_EQ(Collectible::rarityName(R::common), "Common");
  const Collectible moss = *CollectibleCatalogue::standard().collectible("mat.moss");
  // The rarity is written as its number, 0 for common, while the kind is written by name.
  // Renumbering the rarities would change what stored files mean.
  EXPECT_EQ(json::write(json::encode(moss)),
            R"({"id":"mat.moss","kind":"pieceVariant","name":"Moss Rug","rarity":0,"sprite":"collectibles/mat-moss"})");
  EXPECT_EQ(json::decode<Collectible>(json::encode(moss)).value(), moss);
  // The numbers 4 and -1 lie just outside the range, the name "common" is not accepted for the
  // number, and 1.5 is refused, not cut down to 1.
  for (const Json& rarity : {Json(4), Json(-1), Json("common"), Json(1.5)}) {
    Json bad = json::encode(moss);
    bad["rarity"] = rarity;
    EXPECT_FALSE(json::decode<Collectible>(bad).hasValue()) << rarity.dump();
  }
  Json badKind = json::encode(moss);
  // Kind names are case-sensitive: "pieceVariant" is the valid form.
  badKind["kind"] = "PieceVariant";
  EXPECT_FALSE(json::decode<Collectible>(badKind).hasValue());
}

TEST(Collectible, OfferingContentsJson) {
  const auto& catalogue = CollectibleCatalogue::standard();
  // "frog.mint" is both an item and a duplicate here, which is allowed. The duplicate ids are
  // given unsorted on purpose for the checks below.
  const OfferingContents contents{"offering-1", 5, {*catalogue.collectible("frog.mint"), *catalogue.collectible("room.garden")},
                                  {"frog.mint", "effect.hearts"}, 3};
  const Json written = json::encode(contents);
  // The ids are written sorted, so equal contents give equal text, but may be read in any order:
  // the reordered array below still decodes to an equal value.
  EXPECT_EQ(json::write(written["duplicateIDs"]), R"(["effect.hearts","frog.mint"])");
  EXPECT_EQ(json::decode<OfferingContents>(written).value(), contents);
  Json reordered = written;
  reordered["duplicateIDs"] = Json::array({"frog.mint", "effect.hearts"});
  EXPECT_EQ(json::decode<OfferingContents>(reordered).value(), contents);
  for (const char* key : {"offeringID", "petals", "items", "duplicateIDs", "petalsFromDuplicates"}) {
    Json partial = written;
    partial.erase(key);
    EXPECT_FALSE(json::decode<OfferingContents>(partial).hasValue()) << key;
  }
}

TEST(CollectibleCatalogue, StandardHoldsTheFortyFiveInOrder) {
  const auto& catalogue = CollectibleCatalogue::standard();
  ASSERT_EQ(catalogue.entries.size(), 45u);
  EXPECT_TRUE(catalogue.problems().empty());
  std::map<Collectible::Kind, int> kinds;
  for (const auto& entry : catalogue.entries) {
    ++kinds[entry.collectible.kind];
    EXPECT_EQ(entry.collectible.sprite, Collectible::spriteFor(entry.collectible.id));
    // An id is its target, a dot and a variant. The extra 1 takes in the dot, so "mat.moss" must
    // begin with "mat." and a longer target that merely starts alike does not pass.
    EXPECT_EQ(entry.collectible.id.substr(0, entry.target.size() + 1), entry.target + ".") << entry.collectible.id;
  }
  // Both splits must add up to the 45 entries: 18 + 16 + 6 + 5 by kind here, and 13 + 14 + 12 + 6
  // by rarity below. A new entry changes one number in each.
  EXPECT_EQ(kinds, (std::map<Collectible::Kind, int>{{Collectible::Kind::pieceVariant, 18},
                                                     {Collectible::Kind::companionSkin, 16},
                                                     {Collectible::Kind::effect, 6},
                                                     {Collectible::Kind::roomTheme, 5}}));
  EXPECT_EQ(catalogue.collectibles(Collectible::Rarity::common).size(), 13u);
  EXPECT_EQ(catalogue.collectibles(Collectible::Rarity::rare).size(), 14u);
  EXPECT_EQ(catalogue.collectibles(Collectible::Rarity::epic).size(), 12u);
  EXPECT_EQ(ids(catalogue.collectibles(Collectible::Rarity::legendary)),
            (std::vector<std::string>{"record-player.golden", "plant.sakura", "frog.moonlit", "effect.moonrise",
                                      "room.sakura-spring", "room.garden"}));
  EXPECT_EQ(catalogue.collectibles().front().id, "mat.moss");
  EXPECT_EQ(catalogue.collectibles().back().id, "room.garden");
  // The sprite path replaces the dot of the id with a hyphen.
  EXPECT_EQ(catalogue.collectible("effect.sparkle-trail")->sprite, "collectibles/effect-sparkle-trail");
  // The look cannot be worked out from the id. One effect uses a look with another name, a room's
  // look drops the target, and a skin's look joins target and variant with a hyphen.
  EXPECT_EQ(catalogue.entry("effect.fireflies")->look, "sparkle-small");
  EXPECT_EQ(catalogue.entry("room.rainy-evening")->look, "rainy-evening");
  EXPECT_EQ(catalogue.entry("cat-white.ghost")->look, "cat-white-ghost");
  // The shown name is independent of the id as well: "potted-palm.tall" is called "Tall Fig".
  EXPECT_EQ(catalogue.collectible("potted-palm.tall")->name, "Tall Fig");
}

TEST(CollectibleCatalogue, Lookups) {
  const auto& catalogue = CollectibleCatalogue::standard();
  // An unknown id gives a null pointer from entry() but an empty optional from collectible(), so
  // callers must check either one before use.
  EXPECT_EQ(catalogue.entry("mat.velvet"), nullptr);
  EXPECT_EQ(catalogue.collectible("mat.velvet"), std::nullopt);
  EXPECT_TRUE(catalogue.skins("action-icon").empty());
  std::vector<std::string> frogs;
  for (const auto& entry : catalogue.skins("frog")) frogs.push_back(entry.collectible.id);
  // Skins come back in catalogue order.
  EXPECT_EQ(frogs, (std::vector<std::string>{"frog.mint", "frog.midnight", "frog.golden", "frog.moonlit"}));
  // "effect" is a target, but effects are no skins.
  EXPECT_TRUE(catalogue.skins(CollectibleCatalogue::effectTarget).empty());
}

TEST(CollectibleCatalogue, ProblemsNameDuplicatesThenEmptyPools) {
  const auto& standard = CollectibleCatalogue::standard();
  CollectibleCatalogue catalogue;
  // The four entries leave only the legendary pool empty; "robot.moonlit" does not fill it,
  // although "frog.moonlit" is legendary. The repeated "mat.moss" is reported once, ahead of the
  // empty pool.
  for (const char* id : {"mat.moss", "frog.midnight", "mat.moss", "robot.moonlit"}) catalogue.entries.push_back(*standard.entry(id));
  EXPECT_EQ(catalogue.problems(), (std::vector<std::string>{"Duplicate collectible id mat.moss", "No legendary collectibles"}));
  // An empty catalogue has no duplicates, and its empty pools are listed from common up to
  // legendary.
  EXPECT_EQ(CollectibleCatalogue{}.problems(),
            (std::vector<std::string>{"No common collectibles", "No rare collectibles", "No epic collectibles",
                                      "No legendary collectibles"}));
}

}  // namespace collectibleTests
}  // namespace
}  // namespace vessamire
