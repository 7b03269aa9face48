/*
 * Checks the small readers that turn JSON values into clean text and numbers, and the recognition
 * of players by bundle ID. The readers take a pointer, where null stands for an absent value, and
 * give nothing for a value they can't use.
 */
#include "Music/NowPlaying.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace nowPlayingTests {

// A run of line breaks becomes one space and blanks at the ends go, but wide spaces inside stay.
// Some literals are split because a letter from a to f right after a hex escape would be read as
// part of it.
TEST(NowPlaying, ReadsTextOnOneLine) {
  const struct {
    Json value;
    std::optional<std::string> text;
  } cases[] = {
      {"Song", "Song"},
      {"  two\nwords  ", "two words"},
      {"a\r\n\r\nb", "a b"},
      {"a\vb\fc\xC2\x85" "d\xE2\x80\xA8" "e\xE2\x80\xA9" "f", "a b c d e f"},
      {"\t\xE2\x80\x83 padded \xC2\xA0", "padded"},
      {"\xE3\x80\x80 wide\xE3\x80\x80spaced \xE1\x9A\x80", "wide\xE3\x80\x80spaced"},
      {"caf\xC3\xA9 ", "caf\xC3\xA9"},
      {"", std::nullopt},
      {" \n \n ", std::nullopt},
      {12, std::nullopt},
      {true, std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& row : cases) EXPECT_EQ(NowPlaying::text(&row.value), row.text) << row.value.dump();
  EXPECT_EQ(NowPlaying::text(nullptr), std::nullopt);
}

// The whole text must be a finite number, apart from spaces around it. A line feed at the end is
// not accepted, and 1e999 is rejected because it is beyond the range of a double.
TEST(NowPlaying, ReadsNumbersAndNumericTexts) {
  const struct {
    Json value;
    std::optional<double> number;
  } cases[] = {
      {215000, 215000.0},
      {-1, -1.0},
      {0.5, 0.5},
      {18446744073709551615ull, 18446744073709551615.0},
      {" 215000 ", 215000.0},
      {"1e3", 1000.0},
      {"+2.5", 2.5},
      {"215000 ms", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1e999", std::nullopt},
      {"215000\n", std::nullopt},
      {"", std::nullopt},
      {true, std::nullopt},
      {Json::array({1}), std::nullopt},
  };
  for (const auto& row : cases) EXPECT_EQ(NowPlaying::number(&row.value), row.number) << row.value.dump();
  // The length of 4 keeps the zero byte inside the string. A parser that stopped there would
  // wrongly read 12.
  const Json embedded = std::string("12\0" "3", 4);
  EXPECT_EQ(NowPlaying::number(&embedded), std::nullopt);
  EXPECT_EQ(NowPlaying::number(nullptr), std::nullopt);
}

// IDs are compared with case, and the app is known by its ID whatever the name says.
TEST(NowPlaying, KnowsPlayersAndItsOwnApp) {
  EXPECT_EQ(NowPlaying::Player::knownName("com.apple.Music"), "Music");
  EXPECT_EQ(NowPlaying::Player::knownName("com.apple.SafariTechnologyPreview"), "Safari");
  EXPECT_EQ(NowPlaying::Player::knownName("com.colliderli.iina"), "IINA");
  EXPECT_EQ(NowPlaying::Player::knownName("com.apple.music"), std::nullopt);
  EXPECT_EQ(NowPlaying::Player::spotify, (NowPlaying::Player{"com.spotify.client", "Spotify"}));
  EXPECT_TRUE((NowPlaying::Player{"com.quillfern.vessamire", "Lumbra"}.isLumbra()));
  EXPECT_TRUE((NowPlaying::Player{"com.quillfern.vessamire.helper", ""}.isLumbra()));
  EXPECT_FALSE((NowPlaying::Player{"com.quillfern.vessamirex", ""}.isLumbra()));
  EXPECT_EQ(enumFromRaw<NowPlaying::State>("paused"), NowPlaying::State::paused);
  // Raw values must match exactly here, unlike the state words from Spotify.
  EXPECT_EQ(enumFromRaw<NowPlaying::State>("Playing"), std::nullopt);
  EXPECT_EQ(rawValue(NowPlaying::Source::spotify), "spotify");
}

}  // namespace nowPlayingTests
}  // namespace
}  // namespace vessamire
