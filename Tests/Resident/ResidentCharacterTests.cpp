/*
 * Checks the resident's characters, the stored choice among them, and the moods that pick a pose.
 * A character's raw id ties the first two together: it names the sprites, is the JSON form and is
 * what ResidentChoice keeps in the user defaults. Choices are read and written through an
 * in-memory MemoryUserDefaults, whose whole contents can be compared after each call. The mood
 * tests turn counts of working, waiting and idle agents into a mood, and the mood into a pose.
 */
#include <gtest/gtest.h>

#include "Foundation/JsonCoding.h"
#include "MemoryUserDefaults.h"
#include "Resident/ResidentChoice.h"
#include "Resident/ResidentMood.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace residentCharacterTests {

using Pose = AgentCompanionPose;
using Summary = AgentPanelModel::Summary;
using testing::MemoryUserDefaults;

// The table must follow the order of allCases, since both are walked by one index. The raw ids are
// also the stored form, so changing one would orphan choices already saved.
TEST(ResidentCharacter, NamesInOrder) {
  struct Row { ResidentCharacter character; const char* id; const char* displayName; };
  const Row table[] = {
      {ResidentCharacter::frog, "frog", "Frog"},
      {ResidentCharacter::robot, "robot", "Robot"},
      {ResidentCharacter::blackCat, "cat-black", "Black cat"},
      {ResidentCharacter::whiteCat, "cat-white", "White cat"},
      {ResidentCharacter::cybunny, "cybunny", "Cybunny"},
  };
  // Has to be an ASSERT: with unequal sizes the loop below would index past the end of allCases.
  ASSERT_EQ(residentCharacter::allCases.size(), std::size(table));
  for (size_t i = 0; i < std::size(table); ++i) {
    EXPECT_EQ(residentCharacter::allCases[i], table[i].character);
    EXPECT_EQ(residentCharacter::id(table[i].character), table[i].id);
    EXPECT_EQ(residentCharacter::displayName(table[i].character), table[i].displayName);
    EXPECT_EQ(residentCharacter::fromRaw(table[i].id), table[i].character);
  }
  EXPECT_EQ(residentCharacter::standard, ResidentCharacter::frog);
  // Matching is exact. A different case is refused, and so is the enumerator's own spelling,
  // because the raw id of blackCat is "cat-black".
  EXPECT_EQ(residentCharacter::fromRaw("Cat-White"), std::nullopt);
  EXPECT_EQ(residentCharacter::fromRaw("blackCat"), std::nullopt);
  EXPECT_EQ(residentCharacter::fromRaw(""), std::nullopt);
}

TEST(ResidentCharacter, SpritesAndOrientations) {
  EXPECT_EQ(residentCharacter::sprite(ResidentCharacter::cybunny, Pose::walk), "characters/cybunny-walk");
  EXPECT_EQ(residentCharacter::sprite(ResidentCharacter::blackCat, Pose::sleep), "characters/cat-black-sleep");

  const SpriteOrientation frontRight = SpriteOrientation::facing(Facing::frontRight);
  const SpriteOrientation none = SpriteOrientation::none();
  for (ResidentCharacter character : residentCharacter::allCases) {
    // Robot and cybunny have a facing in all poses. The others have none while idle or happy, but
    // do have one in their remaining poses. A newly added character falls into this second group
    // unless it is named here.
    const bool headOn = character != ResidentCharacter::robot && character != ResidentCharacter::cybunny;
    for (Pose pose : allCases<Pose>()) {
      const bool noFacing = headOn && (pose == Pose::idle || pose == Pose::happy);
      EXPECT_EQ(residentCharacter::orientation(character, pose), noFacing ? none : frontRight)
          << residentCharacter::sprite(character, pose);
    }
  }
  // Spelled out by hand, because the loop above computes its expectations from a rule of its own.
  EXPECT_EQ(residentCharacter::orientation(ResidentCharacter::robot, Pose::idle), frontRight);
  EXPECT_EQ(residentCharacter::orientation(ResidentCharacter::frog, Pose::idle), none);
  EXPECT_EQ(residentCharacter::orientation(ResidentCharacter::frog, Pose::walk), frontRight);
}

// Five characters times five poses plus the speech bubble make 26. Each character fills a block of
// five from idle to walk: frog 0 to 4, robot from 5, cybunny 20 to 24, and the bubble last at 25.
TEST(ResidentCharacter, AllSpritesForLoadingAhead) {
  const auto& all = residentCharacter::allSprites();
  ASSERT_EQ(all.size(), 26u);
  EXPECT_EQ(all.front(), "characters/frog-idle");
  EXPECT_EQ(all[4], "characters/frog-walk");
  EXPECT_EQ(all[5], "characters/robot-idle");
  EXPECT_EQ(all[24], "characters/cybunny-walk");
  EXPECT_EQ(all.back(), "effects/speech-bubble");
}

// Unlike ResidentChoice, decoding does not fall back to the frog: an unknown string or a number
// yields no value.
TEST(ResidentCharacter, JsonIsTheRawValue) {
  EXPECT_EQ(json::write(JsonCoding<ResidentCharacter>::encode(ResidentCharacter::whiteCat)), "\"cat-white\"");
  EXPECT_EQ(json::decode<ResidentCharacter>(Json("cat-black")).value(), ResidentCharacter::blackCat);
  EXPECT_FALSE(json::decode<ResidentCharacter>(Json("Frog")).hasValue());
  EXPECT_FALSE(json::decode<ResidentCharacter>(Json(1)).hasValue());
}

TEST(ResidentChoice, ReadsOnlyAStoredRawValue) {
  // An empty stored value means the key is absent. The other rows cover text that is no raw id and
  // values of the wrong type; all of them count as no choice, and character() then gives the frog.
  struct Case { std::optional<UserDefaults::Value> stored; std::optional<ResidentCharacter> chosen; };
  const Case table[] = {
      {std::nullopt, std::nullopt},
      {UserDefaults::Value(std::string("cat-white")), ResidentCharacter::whiteCat},
      {UserDefaults::Value(std::string("Cat-White")), std::nullopt},
      {UserDefaults::Value(std::string("residentHue")), std::nullopt},
      {UserDefaults::Value(int64_t{1}), std::nullopt},
      {UserDefaults::Value(true), std::nullopt},
      {UserDefaults::Value(UserDefaults::OtherValue{}), std::nullopt},
  };
  for (const Case& c : table) {
    MemoryUserDefaults defaults;
    if (c.stored) defaults.put(ResidentChoice::key, *c.stored);
    // Taken before the choice is constructed, so a write from the constructor would show up as
    // well as one from the getters.
    const auto before = defaults.stored();
    const ResidentChoice choice(defaults);
    EXPECT_EQ(choice.chosen(), c.chosen);
    EXPECT_EQ(choice.character(), c.chosen.value_or(ResidentCharacter::frog));
    EXPECT_EQ(defaults.stored(), before) << "reading writes nothing back";
  }
}

TEST(ResidentChoice, ChoosingStoresTheRawValueAndNoneRemovesIt) {
  MemoryUserDefaults defaults;
  ResidentChoice choice(defaults);
  choice.choose(ResidentCharacter::robot);
  // The key is written out instead of taken from ResidentChoice::key, so renaming the constant
  // fails here rather than silently losing saved choices.
  EXPECT_EQ(defaults.stored(), (MemoryUserDefaults::Entries{{"residentCharacter", std::string("robot")}}));
  EXPECT_EQ(choice.chosen(), ResidentCharacter::robot);
  choice.choose(ResidentCharacter::blackCat);
  EXPECT_EQ(defaults.string("residentCharacter"), "cat-black");
  // Choosing none deletes the entry and does not store the frog in its place, which keeps "never
  // chose" distinct from "chose the frog".
  choice.choose(std::nullopt);
  EXPECT_EQ(choice.chosen(), std::nullopt);
  EXPECT_EQ(choice.character(), ResidentCharacter::frog);
  EXPECT_TRUE(defaults.stored().empty());
}

// The result tells whether there was a hue to remove, so the second call reports false. The chosen
// character stored beside it must survive.
TEST(ResidentChoice, RetiresTheHueOnce) {
  MemoryUserDefaults defaults;
  defaults.put("residentHue", 0.25);
  defaults.setString("residentCharacter", "cybunny");
  ResidentChoice choice(defaults);
  EXPECT_TRUE(choice.retireHue());
  EXPECT_FALSE(choice.retireHue());
  EXPECT_EQ(defaults.stored(), (MemoryUserDefaults::Entries{{"residentCharacter", std::string("cybunny")}}));
}

// The first count above zero decides, in the order waiting, working, idle: one waiting agent
// outweighs three working ones. With all counts zero the resident sleeps. The bubble belongs to
// alert alone.
TEST(ResidentMood, FromTheSummary) {
  struct Case { Summary summary; ResidentMood mood; Pose pose; bool bubble; };
  const Case table[] = {
      {{.working = 3, .waiting = 1, .idle = 0}, ResidentMood::alert, Pose::happy, true},
      {{.working = 2, .waiting = 0, .idle = 5}, ResidentMood::atWork, Pose::work, false},
      {{.working = 0, .waiting = 0, .idle = 2}, ResidentMood::atRest, Pose::idle, false},
      {{.working = 0, .waiting = 0, .idle = 0}, ResidentMood::asleep, Pose::sleep, false},
  };
  for (const Case& c : table) {
    const ResidentMood mood = residentMood::from(c.summary);
    EXPECT_EQ(mood, c.mood) << rawValue(c.mood);
    EXPECT_EQ(residentMood::pose(mood), c.pose) << rawValue(c.mood);
    EXPECT_EQ(residentMood::bubble(mood), c.bubble ? std::optional<std::string_view>("effects/speech-bubble") : std::nullopt);
  }
  EXPECT_EQ(enumFromRaw<ResidentMood>("atWork"), ResidentMood::atWork);
  EXPECT_EQ(enumFromRaw<ResidentMood>("working"), std::nullopt);
}

// Celebrating comes before waiting, and waiting before working. The pet sleeps while agents work,
// the reverse of the resident, and that mood has no pose. Idle agents and no agents at all both
// leave it awake.
TEST(PetMood, FromTheSummaryAndCelebration) {
  struct Case { Summary summary; bool celebrating; PetMood mood; std::optional<std::string_view> pose; };
  const Case table[] = {
      {{.working = 0, .waiting = 2, .idle = 0}, true, PetMood::happy, "happy"},
      {{.working = 1, .waiting = 2, .idle = 0}, false, PetMood::alert, "alert"},
      {{.working = 2, .waiting = 0, .idle = 0}, false, PetMood::asleep, std::nullopt},
      {{.working = 0, .waiting = 0, .idle = 3}, false, PetMood::awake, "awake"},
      {{.working = 0, .waiting = 0, .idle = 0}, false, PetMood::awake, "awake"},
  };
  for (const Case& c : table) {
    const PetMood mood = petMood::current(c.summary, c.celebrating);
    EXPECT_EQ(mood, c.mood) << rawValue(c.mood);
    EXPECT_EQ(petMood::pose(mood), c.pose) << rawValue(c.mood);
  }
  EXPECT_EQ(enumFromRaw<PetMood>("awake"), PetMood::awake);
  EXPECT_EQ(enumFromRaw<PetMood>("Awake"), std::nullopt);
}

}  // namespace residentCharacterTests
}  // namespace
}  // namespace vessamire
