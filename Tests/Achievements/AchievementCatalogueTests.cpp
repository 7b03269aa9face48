/*
 * Checks the built-in achievement catalogue and the checker that compares a catalogue with the
 * pieces. The first tests pin the standard contents: totals, order, exact lookup and a few full
 * records. The later ones run `problems`, first on the standard pair, which must give no messages,
 * then on small made-up catalogues whose faults are known. Adding, removing or resizing a standard
 * achievement means updating the totals here.
 */
#include <gtest/gtest.h>

#include "Achievements/AchievementCatalogue.h"
#include "Unlocks/PieceCatalogue.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace achievementCatalogueTests {

using Size = Achievement::Size;

TEST(AchievementCatalogue, StandardHoldsTheFortyThreeAchievements) {
  const AchievementCatalogue& catalogue = AchievementCatalogue::standard();
  ASSERT_EQ(catalogue.achievements.size(), 43u);
  const Achievement& first = catalogue.achievements.front();
  EXPECT_EQ(first.id, AchievementCatalogue::movingInID);
  EXPECT_EQ(first.condition, Achievement::Condition::always());
  EXPECT_EQ(first.pieceIDs, (std::vector<std::string>{"mat", "laptop", "treasure-chest"}));
  // Compares addresses: the lookup must point into the catalogue's own list and not at a copy.
  EXPECT_EQ(catalogue.achievement("moving-in"), &first);
  EXPECT_EQ(catalogue.achievements.back().id, "pushes-1000");

  std::map<Size, int> bySize;
  int secret = 0;
  int firstSteps = 0;
  for (const Achievement& achievement : catalogue.achievements) {
    ++bySize[achievement.size];
    secret += achievement.isSecret;
    firstSteps += achievement.isFirst;
  }
  // The four counts add up to the 43 above (6 + 19 + 15 + 3), so a changed size shows up here even
  // when the total stays the same.
  EXPECT_EQ(bySize, (std::map<Size, int>{{Size::small, 6}, {Size::medium, 19}, {Size::big, 15}, {Size::legendary, 3}}));
  EXPECT_EQ(secret, 3);
  EXPECT_EQ(firstSteps, 5);
}

TEST(AchievementCatalogue, LooksUpIdsExactly) {
  const AchievementCatalogue& catalogue = AchievementCatalogue::standard();
  const Achievement* shipIt = catalogue.achievement("ship-it");
  ASSERT_NE(shipIt, nullptr);
  EXPECT_EQ(*shipIt, (Achievement{"ship-it", "Ship It", "Push code", "Your first push", false, true, Size::big,
                                  {"bed"}, Achievement::Condition::atLeast(1, Achievement::Metric::pushes)}));
  // Neither a different case nor a trailing space is forgiven; a miss gives a null pointer.
  EXPECT_EQ(catalogue.achievement("Ship-It"), nullptr);
  EXPECT_EQ(catalogue.achievement("ship-it "), nullptr);
  const Achievement* sanctum = catalogue.achievement("sanctum");
  ASSERT_NE(sanctum, nullptr);
  EXPECT_EQ(sanctum->detail, "Someone has moved in with you");
  EXPECT_EQ(sanctum->condition,
            Achievement::Condition::all({Achievement::Condition::atLeast(12, Achievement::Metric::achievements),
                                         Achievement::Condition::atLeast(3, Achievement::Metric::activeDays)}));
}

TEST(AchievementCatalogue, StandardCataloguesAgree) {
  EXPECT_EQ(AchievementCatalogue::standard().problems(PieceCatalogue::standard()), std::vector<std::string>{});
  // Every standard piece is given by exactly one achievement.
  std::map<std::string, int> given;
  for (const Achievement& achievement : AchievementCatalogue::standard().achievements) {
    for (const std::string& piece : achievement.pieceIDs) ++given[piece];
  }
  // Has to come before the loop below, where given[piece.id] would insert a 0 for a piece nobody
  // gives. Equal sizes together with a count of 1 for each standard piece also rule out gifts of
  // unknown pieces.
  EXPECT_EQ(given.size(), PieceCatalogue::standard().pieces.size());
  for (const Piece& piece : PieceCatalogue::standard().pieces) EXPECT_EQ(given[piece.id], 1) << piece.id;
}

TEST(AchievementCatalogue, ReportsRepeatsAndMissingPiecesInOrder) {
  // Builds an achievement in which only the id and the pieces matter to the check; the rest is
  // filler.
  const auto withPieces = [](std::string id, std::vector<std::string> pieces) {
    return Achievement{std::move(id), "T", "H", "D", false, false, Size::small, std::move(pieces),
                       Achievement::Condition::always()};
  };
  const AchievementCatalogue twice{{withPieces("x", {}), withPieces("x", {})}};
  EXPECT_EQ(twice.problems(PieceCatalogue::standard()), (std::vector<std::string>{"Duplicate achievement id x"}));

  PieceCatalogue noLamp = PieceCatalogue::standard();
  // Taking the lamp out of a copy of the standard pieces makes it unknown, so one catalogue can
  // show both kinds of message: a missing piece for each giver, and a piece given twice.
  std::erase_if(noLamp.pieces, [](const Piece& piece) { return piece.id == "lamp"; });
  const AchievementCatalogue lamps{{withPieces("a", {"lamp"}), withPieces("b", {"lamp"})}};
  EXPECT_EQ(lamps.problems(noLamp), (std::vector<std::string>{"a gives lamp, which is not in the room",
                                                              "b gives lamp, which is not in the room",
                                                              "lamp is given by both a and b"}));

  // The messages follow the list, and each repeat names the latest giver before it. Bed goes from
  // a to b ("a and b"), then b gives it again ("b and b"); the third achievement first reports its
  // repeated id a, then bed as given by "b and a". Naming the first giver each time would change
  // the last two bed messages.
  const AchievementCatalogue thrice{{withPieces("a", {"bed"}), withPieces("b", {"bed", "bed"}), withPieces("a", {"bed"})}};
  EXPECT_EQ(thrice.problems(PieceCatalogue::standard()),
            (std::vector<std::string>{"bed is given by both a and b", "bed is given by both b and b",
                                      "Duplicate achievement id a", "bed is given by both b and a"}));
}

}  // namespace achievementCatalogueTests
}  // namespace
}  // namespace vessamire
