/*
 * Checks the texts made from a NowPlaying item and the reading of Spotify's notification
 * dictionary into such an item. Label limits count characters as a reader sees them, not bytes,
 * and include the ellipsis and the separator. The label tests go from cutting one text, to sharing
 * the room between title and artist, to the fallbacks of a row. The Spotify tests show that a
 * known state is required, while other missing or odd fields are left empty.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <string>

#include "Foundation/Text.h"
#include "Music/NowPlaying.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace nowPlayingLabelsTests {

const std::string eAcute = "e\xCC\x81";                                              // e + combining acute
// Five code points and 18 bytes, yet one character for the limits. Cutting by bytes or code points
// would tear the family apart.
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // ZWJ family
const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";                           // regional indicators F R
const std::string ellipsis = "\xE2\x80\xA6";

NowPlaying item(std::string title, std::string artist) {
  return NowPlaying{.state = NowPlaying::State::playing,
                    .title = std::move(title),
                    .artist = std::move(artist),
                    .source = NowPlaying::Source::system};
}

// A text that fits keeps its length. A longer one keeps limit minus one characters, loses blanks
// at both ends and gets the ellipsis: "Hello world" at 7 keeps "Hello ", which becomes "Hello" and
// the ellipsis. The result can therefore be shorter than the limit. A limit of zero or less gives
// an empty text, without the ellipsis.
TEST(NowPlayingLabels, TruncatesByCharactersAndTrimsBeforeTheEllipsis) {
  const struct {
    std::string text;
    long limit;
    std::string expected;
  } cases[] = {
      {"Hello world", 7, "Hello" + ellipsis},  // the space before the cut goes
      {"Hello world", 1, ellipsis},
      {"Hello world", 0, ""},
      {"Hello world", -3, ""},
      {"Hello world", 11, "Hello world"},
      {"Hello world", 40, "Hello world"},
      {"", 0, ""},
      {"ab", 1, ellipsis},
      {"caf" + eAcute + eAcute + "xyz", 5, "caf" + eAcute + ellipsis},
      {"caf" + eAcute + eAcute + "xyz", 6, "caf" + eAcute + eAcute + ellipsis},
      {family + family + family + family, 3, family + family + ellipsis},
      {family + family + family, 3, family + family + family},
      {family + family + family, 2, family + ellipsis},
      {flag + flag + "!", 3, flag + flag + "!"},
      {flag + flag + "!!", 3, flag + flag + ellipsis},
      {"\t\xE2\x80\x83" "ab  cd", 6, "ab" + ellipsis},  // tab, em space and spaces trimmed
      {"ab\ncd", 4, "ab\n" + ellipsis},                // line breaks are not trimmed
  };
  for (const auto& row : cases) {
    EXPECT_EQ(NowPlaying::truncated(row.text, row.limit), row.expected) << row.text << " to " << row.limit;
  }
}

// The separator comes off the limit first, and a third of the rest is set aside for the artist.
// What one side does not need goes to the other, so the label fills the limit when either text is
// long. Without a title there is no label, even when the artist is known; without an artist the
// separator is left out.
TEST(NowPlayingLabels, SharesTheRoomBetweenTitleAndArtist) {
  // Three characters but five bytes, so a limit of 30 leaves 27 for the two texts.
  const std::string dash = " \xE2\x80\x94 ";
  const std::string title50(50, 't');
  const struct {
    std::string title;
    std::string artist;
    long limit;
    std::optional<std::string> expected;
  } cases[] = {
      {"", "Artist", 30, std::nullopt},
      {"Song", "", 30, "Song"},
      {title50, "", 30, std::string(29, 't') + ellipsis},
      {"Song", "Band", 30, "Song" + dash + "Band"},
      // 27 of room: the artist gets 9 (8 and "…"), the title 18 (17 and "…").
      {title50, "abcdefghij", 30, std::string(17, 't') + ellipsis + dash + "abcdefgh" + ellipsis},
      // A short artist keeps all of it; the title takes the rest.
      {title50, "Abba", 30, std::string(22, 't') + ellipsis + dash + "Abba"},
      // A short title leaves the artist more than a third.
      {"Short", std::string(40, 'a'), 30, "Short" + dash + std::string(21, 'a') + ellipsis},
      // No room beside the separator: the title alone, cut to the limit.
      {"Song title", "Band", 4, "Son" + ellipsis},
      {"Song title", "Band", 3, "So" + ellipsis},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(item(row.title, row.artist).label(dash, row.limit), row.expected) << row.title << " / " << row.artist;
  }
  // An accented letter and an emoji just before the cut count once each
  // and are never split.
  const std::string title = std::string(20, 'x') + eAcute + family + "yyyyyyyy";
  // 20 x's, the accented letter, the family and 8 y's make 30 characters.
  EXPECT_EQ(text::characterCount(title), 30u);
  // "Band" and the separator take 7 of 30, leaving the title 23: 22 characters and the ellipsis.
  // The cut falls right behind the family.
  EXPECT_EQ(item(title, "Band").roomLabel(), std::string(20, 'x') + eAcute + family + ellipsis + dash + "Band");
  EXPECT_EQ(item(std::string(21, 'x') + eAcute + "yyyyyyyy", "Band").roomLabel(),
            std::string(21, 'x') + eAcute + ellipsis + dash + "Band");
}

// Signed overflow is undefined in C++, so taking the separator's length from the smallest long
// must not happen unchecked. A limit far below zero gives an empty label, which differs from the
// missing label of an untitled item.
TEST(NowPlayingLabels, ExtremeLimitsStayDefined) {
  const std::string dash = " \xE2\x80\x94 ";
  EXPECT_EQ(item("Song", "Band").label(dash, std::numeric_limits<long>::min()), "");
  EXPECT_EQ(item("Song", "Band").label(dash, std::numeric_limits<long>::max()), "Song" + dash + "Band");
  EXPECT_EQ(item("Song", "Band").label("", std::numeric_limits<long>::min()), "");
}

// The artist alone is not used as row text: an untitled item shows its player's name, and without
// a player a fixed text.
TEST(NowPlayingLabels, RowTextFallsBackToThePlayerThenToNowPlaying) {
  NowPlaying untitled = item("", "Band");
  EXPECT_EQ(untitled.rowText(), "Now Playing");
  untitled.player = NowPlaying::Player{"com.apple.Music", "Music"};
  EXPECT_EQ(untitled.rowText(), "Music");
  // The room label has no such fallback and stays missing without a title, even when the player is
  // known.
  EXPECT_EQ(untitled.roomLabel(), std::nullopt);
  EXPECT_EQ(item("Song", "Band").rowText(), "Song \xC2\xB7 Band");
  const std::string longTitle(100, 's');
  // Row texts have their own limit of 80 characters, wider than the 30 of the room label.
  EXPECT_EQ(text::characterCount(item(longTitle, "Band").rowText()), 80u);
}

// Duration arrives in milliseconds and is stored in seconds, 215000 becoming 215, while the
// position is taken as seconds already. With no "Artist" key the album artist is used. Keys that
// aren't known are ignored.
TEST(NowPlayingSpotify, ReadsTheNotificationDictionary) {
  const Json userInfo = {
      {"Player State", "Playing"},
      {"Name", "  two\nwords  "},
      {"Album Artist", "The Band"},
      {"Album", "Record"},
      {"Duration", 215000},
      {"Playback Position", 0},
      {"Track ID", "spotify:track:1"},
      {"Unrelated", {1, 2}},
  };
  const auto parsed = NowPlaying::fromSpotifyUserInfo(userInfo);
  const NowPlaying expected{.state = NowPlaying::State::playing,
                            .title = "two words",
                            .artist = "The Band",
                            .album = "Record",
                            .duration = 215.0,
                            .position = 0.0,
                            .trackID = "spotify:track:1",
                            .source = NowPlaying::Source::spotify,
                            .player = NowPlaying::Player::spotify};
  EXPECT_EQ(parsed, expected);
}

// The state is matched without regard to case or outer blanks. An unknown word, an empty text or a
// value that is not a text rejects the whole dictionary, not just the field.
TEST(NowPlayingSpotify, NeedsAKnownStateInAnyCase) {
  const struct {
    Json state;
    std::optional<NowPlaying::State> expected;
  } cases[] = {
      {"playing", NowPlaying::State::playing}, {"PLAYING", NowPlaying::State::playing},
      {" Paused ", NowPlaying::State::paused}, {"Stopped", NowPlaying::State::stopped},
      {"buffering", std::nullopt},             {"", std::nullopt},
      {1, std::nullopt},                       {true, std::nullopt},
  };
  for (const auto& row : cases) {
    const auto parsed = NowPlaying::fromSpotifyUserInfo(Json{{"Player State", row.state}});
    EXPECT_EQ(parsed ? std::optional(parsed->state) : std::nullopt, row.expected) << row.state.dump();
    if (parsed) {
      // A missing name or artist does not reject the item; both stay empty.
      EXPECT_EQ(parsed->title, "");
      EXPECT_EQ(parsed->artist, "");
    }
  }
  EXPECT_EQ(NowPlaying::fromSpotifyUserInfo(Json::object()), std::nullopt);
  EXPECT_EQ(NowPlaying::fromSpotifyUserInfo(Json::array({"playing"})), std::nullopt);
}

// Numbers may come as numbers or as texts. A duration must be above zero, but a position of zero
// is kept, as a track may stand at its start. Negative, infinite and unreadable values leave the
// field empty, and the item is still returned.
TEST(NowPlayingSpotify, ReadsDurationAndPositionLeniently) {
  const struct {
    Json duration;
    Json position;
    std::optional<double> seconds;
    std::optional<double> at;
  } cases[] = {
      {215000, 12.5, 215.0, 12.5},
      {"215000", "12.5", 215.0, 12.5},
      {0, 0, std::nullopt, 0.0},
      {-5, -1, std::nullopt, std::nullopt},
      {"215000 ms", "inf", std::nullopt, std::nullopt},
      {"nan", "NaN", std::nullopt, std::nullopt},
      {true, nullptr, std::nullopt, std::nullopt},
  };
  for (const auto& row : cases) {
    const auto parsed = NowPlaying::fromSpotifyUserInfo(
        Json{{"Player State", "paused"}, {"Duration", row.duration}, {"Playback Position", row.position}});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->duration, row.seconds) << row.duration.dump();
    EXPECT_EQ(parsed->position, row.at) << row.position.dump();
  }
  // "Artist" wins over "Album Artist" when it has text.
  const auto both = NowPlaying::fromSpotifyUserInfo(
      Json{{"Player State", "playing"}, {"Artist", "Solo"}, {"Album Artist", "Various"}});
  EXPECT_EQ(both->artist, "Solo");
  const auto blank = NowPlaying::fromSpotifyUserInfo(
      Json{{"Player State", "playing"}, {"Artist", "  "}, {"Album Artist", "Various"}});
  // An artist of blanks counts as no text, so the album artist steps in.
  EXPECT_EQ(blank->artist, "Various");
}

}  // namespace nowPlayingLabelsTests
}  // namespace
}  // namespace vessamire
