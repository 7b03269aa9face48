/*
 * Checks how scene measurements are brought into range, read from JSON, looked up and written
 * back. Numbers that are merely out of range are corrected, while a value of the wrong type makes
 * the whole file fall back to the standard metrics. Sprite orientations live in the same JSON but
 * are read separately, so an error in one part does not spoil the other.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Foundation/JsonCoding.h"
#include "Scene/SceneMetrics.h"
#include "Scene/SpriteCatalogue.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace sceneMetricsTests {

// The shortest frame time accepted; shorter positive durations are raised to it.
constexpr double sixtieth = 1.0 / 60.0;

TEST(SceneMetrics, StandardValues) {
  const SceneMetrics& standard = SceneMetrics::standard();
  EXPECT_EQ(standard.tileWidth, 102);
  EXPECT_EQ(standard.tileHeight, 53);
  EXPECT_EQ(standard.floorDepth, 17);
  EXPECT_EQ(standard.wallHeight, 108);
  EXPECT_EQ(standard.frameDuration, 0.3);
  EXPECT_TRUE(standard.frameDurations.empty());
  EXPECT_EQ(SceneMetrics::minimumFrameDuration, 0.016666666666666666);
  EXPECT_EQ(SceneMetrics::fileName, "scene.json");
  EXPECT_EQ(SceneMetrics(102, 53, 17, 108, 0.3), standard);
}

TEST(SceneMetrics, ConstructorBringsValuesIntoRange) {
  // The arguments are wide integers so that large numbers reach the clamp intact: 1LL << 40 cut
  // down to 32 bits would be 0 and would end at the lower bound instead of 4096.
  struct Case {
    long long width, height, depth, wall;
    double duration;
    SceneMetrics expected;
  };
  // Width and height stay within 2 to 4096, depth and wall height within 0 to 4096. A duration
  // that is zero, negative or not finite says nothing usable and becomes 0.3, whereas 0.001 is a
  // real wish and is only raised to a sixtieth.
  const Case cases[] = {
      {1, -5, -3, 0, 0, SceneMetrics(2, 2, 0, 0, 0.3)},
      {2, 2, 0, 0, -1, SceneMetrics(2, 2, 0, 0, 0.3)},
      {5000, 1LL << 40, 4097, std::numeric_limits<long long>::max(), 0.001, SceneMetrics(4096, 4096, 4096, 4096, sixtieth)},
      {102, 53, 17, 108, std::numeric_limits<double>::quiet_NaN(), SceneMetrics()},
      {102, 53, 17, 108, std::numeric_limits<double>::infinity(), SceneMetrics()},
      {102, 53, 17, 108, 0.5, SceneMetrics(102, 53, 17, 108, 0.5)},
  };
  for (const Case& c : cases) {
    const SceneMetrics made(c.width, c.height, c.depth, c.wall, c.duration);
    EXPECT_EQ(made.tileWidth, c.expected.tileWidth);
    EXPECT_EQ(made.tileHeight, c.expected.tileHeight);
    EXPECT_EQ(made.floorDepth, c.expected.floorDepth);
    EXPECT_EQ(made.wallHeight, c.expected.wallHeight);
    EXPECT_EQ(made.frameDuration, c.expected.frameDuration);
  }
  // An override that is zero or negative is dropped, not replaced by 0.3, so its animation follows
  // the general duration. The too short "c" is kept and raised.
  const SceneMetrics overrides(102, 53, 17, 108, 0.3, {{"a", 0.5}, {"b", 0}, {"c", 0.001}, {"d", -2}});
  EXPECT_EQ(overrides.frameDurations, (std::map<std::string, double, std::less<>>{{"a", 0.5}, {"c", sixtieth}}));
}

TEST(SceneMetrics, ReadsSceneFiles) {
  struct Case {
    const char* bytes;
    SceneMetrics expected;
  };
  // Missing and null keys take their standard value, and unknown keys are skipped. A mistyped one
  // discards everything, which the rows with tileHeight 60 show by expecting 53 again. 9000000000
  // fits 64 bits and is clamped to 4096; 18446744073709551615 exceeds the signed 64 bit range and
  // counts as unreadable, as does the fraction 1.5.
  const Case cases[] = {
      {"{}", SceneMetrics()},
      {R"({"tileWidth":1})", SceneMetrics(2, 53, 17, 108, 0.3)},
      {R"({"tileWidth":2})", SceneMetrics(2, 53, 17, 108, 0.3)},
      {R"({"tileWidth":-5,"floorDepth":-3,"wallHeight":0})", SceneMetrics(2, 53, 0, 0, 0.3)},
      {R"({"frameDuration":0})", SceneMetrics()},
      {R"({"frameDuration":-1})", SceneMetrics()},
      {R"({"frameDuration":0.001})", SceneMetrics(102, 53, 17, 108, sixtieth)},
      {R"({"frameDuration":0.5})", SceneMetrics(102, 53, 17, 108, 0.5)},
      {R"({"frameDurations":{"one":0.5,"two":0,"three":0.001}})",
       SceneMetrics(102, 53, 17, 108, 0.3, {{"one", 0.5}, {"three", sixtieth}})},
      {R"({"tileWidth":null,"tileHeight":60,"frameDuration":null})", SceneMetrics(102, 60, 17, 108, 0.3)},
      {R"({"tileWidth":"wide","tileHeight":60})", SceneMetrics()},
      {R"({"tileWidth":1.5,"tileHeight":60})", SceneMetrics()},
      {R"({"tileWidth":true})", SceneMetrics()},
      {R"({"tileWidth":18446744073709551615,"tileHeight":60})", SceneMetrics()},
      {R"({"tileWidth":9000000000,"wallHeight":5000})", SceneMetrics(4096, 53, 17, 4096, 0.3)},
      {R"({"frameDurations":{"a":0.5,"b":"slow"},"tileHeight":60})", SceneMetrics()},
      {R"({"frameDurations":[0.5],"tileHeight":60})", SceneMetrics()},
      {R"({"frameDuration":"0.5"})", SceneMetrics()},
      {R"({"tileHeight":60,"orientations":{"lamp":3},"other":"x"})", SceneMetrics(102, 60, 17, 108, 0.3)},
      {R"({"frameDuration":1e400,"tileHeight":60})", SceneMetrics()},  // not a JSON number we can hold
      {"[1,2]", SceneMetrics()},
      {"not json", SceneMetrics()},
      {"", SceneMetrics()},
  };
  for (const Case& c : cases) EXPECT_EQ(SceneMetrics::decoded(std::string_view(c.bytes)), c.expected) << c.bytes;
  EXPECT_EQ(SceneMetrics::decoded(std::nullopt), SceneMetrics::standard());
}

TEST(SceneMetrics, FrameDurationForAnAnimation) {
  // The general duration of 0.4 differs from the standard 0.3, so the fallback for "smoke" must
  // come from this object.
  const SceneMetrics metrics(102, 53, 17, 108, 0.4, {{"flame", 0.2}});
  EXPECT_EQ(metrics.frameDurationFor("flame"), 0.2);
  EXPECT_EQ(metrics.frameDurationFor("smoke"), 0.4);
}

TEST(SceneMetrics, WritesAllSixKeysAndReadsThemBack) {
  // Keys are written in alphabetical order, and an empty override map still appears as {}. Stored
  // text can therefore be compared byte for byte.
  EXPECT_EQ(json::write(json::encode(SceneMetrics::standard())),
            R"({"floorDepth":17,"frameDuration":0.3,"frameDurations":{},"tileHeight":53,"tileWidth":102,"wallHeight":108})");
  const std::string written = json::write(json::encode(SceneMetrics::standard()));
  EXPECT_EQ(SceneMetrics::decoded(std::string_view(written)), SceneMetrics::standard());
  // Each value lies inside its accepted range, otherwise reading would correct it and the round
  // trip would not return an equal object.
  const SceneMetrics custom(64, 32, 8, 96, 0.25, {{"flame", 0.1}});
  const std::string customText = json::write(json::encode(custom));
  EXPECT_EQ(customText,
            R"({"floorDepth":8,"frameDuration":0.25,"frameDurations":{"flame":0.1},"tileHeight":32,"tileWidth":64,"wallHeight":96})");
  EXPECT_EQ(SceneMetrics::decoded(std::string_view(customText)), custom);
}

TEST(SpriteOrientations, ReadsOrientationsFromSceneFile) {
  using Map = std::map<std::string, SpriteOrientation, std::less<>>;
  // An unknown word drops only its own entry: "sideways" is no facing, and "Front-Left" fails on
  // its capitals. "none" is a stored value and differs from having no entry. The broken tileWidth
  // plays no part here.
  const auto read = SpriteCatalogue::orientations(std::string_view(
      R"({"orientations":{"lamp":"back-left","rug":"none","desk":"sideways","bed":"Front-Left"},"tileWidth":"x"})"));
  EXPECT_EQ(read, (Map{{"lamp", SpriteOrientation::facing(Facing::backLeft)}, {"rug", SpriteOrientation::none()}}));

  // A value that is not a string, like the 3 for "rug", empties the whole map, including the valid
  // "lamp". This is stricter than the treatment of an unknown word.
  const char* empties[] = {
      R"({"orientations":{"lamp":"back-left","rug":3},"tileHeight":60})",
      R"({"orientations":"back-left"})",
      R"({"orientations":null})",
      R"({"tileWidth":80})",
      "{}",
      "[]",
      "nope",
  };
  for (const char* bytes : empties) EXPECT_TRUE(SpriteCatalogue::orientations(std::string_view(bytes)).empty()) << bytes;
  EXPECT_TRUE(SpriteCatalogue::orientations(std::nullopt).empty());
  // A broken orientation entry leaves the metrics of the same file alone.
  EXPECT_EQ(SceneMetrics::decoded(std::string_view(empties[0])).tileHeight, 60);
}

}  // namespace sceneMetricsTests
}  // namespace
}  // namespace vessamire
