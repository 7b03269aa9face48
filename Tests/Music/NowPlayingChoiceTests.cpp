/*
 * Checks three decisions about what is playing: which source's item is picked, whether the setting
 * is on, and whether the sidebar shows another player. The items are built in memory by item(),
 * and the settings live in a MemoryUserDefaults, so the rows don't share state. Times are passed
 * in as plain numbers, which lets the tests hit the two-minute pause limit exactly.
 */
#include "Music/NowPlayingChoice.h"

#include <gtest/gtest.h>

#include <string>

#include "MemoryUserDefaults.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace nowPlayingChoiceTests {

using testing::MemoryUserDefaults;
using Source = NowPlaying::Source;
using State = NowPlaying::State;

// The title is the raw name of the source, so items from two sources differ and a mix-up shows in
// a comparison. Without a bundle ID the item has no player at all, which the sidebar rules treat
// as another player.
NowPlaying item(State state, Source source, std::optional<std::string> bundleID = std::nullopt) {
  NowPlaying value{.state = state, .title = std::string(rawValue(source)), .artist = "", .source = source};
  if (bundleID) value.player = NowPlaying::Player{*bundleID, "Player"};
  return value;
}

// A playing item beats one that isn't playing, and on a tie the system item wins. Paused does not
// beat stopped: a stopped system item is still picked over a paused Spotify item. A single item is
// picked even when stopped, and an empty map gives nothing.
TEST(NowPlayingSelection, PrefersWhatPlaysThenTheSystemItem) {
  const struct {
    const char* name;
    std::map<Source, NowPlaying> items;
    std::optional<Source> picked;
  } cases[] = {
      {"paused system, playing Spotify",
       {{Source::system, item(State::paused, Source::system)}, {Source::spotify, item(State::playing, Source::spotify)}},
       Source::spotify},
      {"both playing",
       {{Source::system, item(State::playing, Source::system)}, {Source::spotify, item(State::playing, Source::spotify)}},
       Source::system},
      {"both paused",
       {{Source::system, item(State::paused, Source::system)}, {Source::spotify, item(State::paused, Source::spotify)}},
       Source::system},
      {"stopped system, paused Spotify",
       {{Source::system, item(State::stopped, Source::system)}, {Source::spotify, item(State::paused, Source::spotify)}},
       Source::system},
      {"only a stopped Spotify item", {{Source::spotify, item(State::stopped, Source::spotify)}}, Source::spotify},
      {"nothing", {}, std::nullopt},
  };
  for (const auto& row : cases) {
    const auto picked = NowPlayingSelection::pick(row.items);
    EXPECT_EQ(picked ? std::optional(picked->source) : std::nullopt, row.picked) << row.name;
    if (picked) {
      // The picked item must equal the map's entry in all compared fields, not just name the right
      // source.
      EXPECT_EQ(*picked, row.items.at(picked->source)) << row.name;
    }
  }
}

// The old key showsSpotify is moved to showsNowPlaying when it holds a Boolean and the new key is
// absent. Any value under the new key, even a text, blocks the move and leaves the old entry in
// place. A value that is not a Boolean reads as on, so the text "false" and the number 0 both give
// true.
TEST(NowPlayingSettings, MovesTheLegacyBooleanAndReadsOddValuesAsOn) {
  using Entries = MemoryUserDefaults::Entries;
  const struct {
    const char* name;
    Entries before;
    bool enabled;
    Entries after;
  } cases[] = {
      {"nothing stored", {}, true, {}},
      {"legacy false only", {{"showsSpotify", false}}, false, {{"showsNowPlaying", false}}},
      {"legacy true only", {{"showsSpotify", true}}, true, {{"showsNowPlaying", true}}},
      {"both", {{"showsNowPlaying", true}, {"showsSpotify", false}}, true,
       {{"showsNowPlaying", true}, {"showsSpotify", false}}},
      {"legacy not a Boolean", {{"showsSpotify", std::string("no")}}, true, {{"showsSpotify", std::string("no")}}},
      {"a text under the key", {{"showsNowPlaying", std::string("false")}}, true,
       {{"showsNowPlaying", std::string("false")}}},
      {"a text under the key keeps the legacy Boolean",
       {{"showsNowPlaying", std::string("x")}, {"showsSpotify", false}}, true,
       {{"showsNowPlaying", std::string("x")}, {"showsSpotify", false}}},
      {"a number under the key", {{"showsNowPlaying", int64_t{0}}}, true, {{"showsNowPlaying", int64_t{0}}}},
      {"off", {{"showsNowPlaying", false}}, false, {{"showsNowPlaying", false}}},
  };
  for (const auto& row : cases) {
    MemoryUserDefaults defaults;
    for (const auto& [key, value] : row.before) defaults.put(key, value);
    // This read has to come before the check of the stored entries, because reading is what moves
    // the old key.
    EXPECT_EQ(NowPlayingSettings::isEnabled(defaults), row.enabled) << row.name;
    EXPECT_EQ(defaults.stored(), row.after) << row.name;
  }

  MemoryUserDefaults defaults;
  defaults.put("showsSpotify", true);
  // Writing the setting stores the new key and removes the old one, so the old true cannot come
  // back on the next read.
  NowPlayingSettings::setEnabled(false, defaults);
  EXPECT_EQ(defaults.stored(), (Entries{{"showsNowPlaying", false}}));
  EXPECT_FALSE(NowPlayingSettings::isEnabled(defaults));
}

// The setting must be on, the radio silent and the item from another player. A playing item then
// needs no last played time, but a paused one needs a time less than 120 seconds old. With now at
// 1000, 881 is shown and 880 is not. A time in the future, 1030, gives a negative age and counts
// as recent.
TEST(SidebarPlayerChoice, ShowsAnotherPlayerWhilePlayingAndBrieflyWhenPaused) {
  const Time now = 1000;
  const NowPlaying playing = item(State::playing, Source::system, "com.apple.Music");
  const NowPlaying paused = item(State::paused, Source::system, "com.apple.Music");
  const struct {
    const char* name;
    std::optional<NowPlaying> nowPlaying;
    std::optional<Time> lastPlayed;
    bool setting;
    bool radio;
    bool shown;
  } cases[] = {
      {"playing", playing, std::nullopt, true, false, true},
      {"setting off", playing, std::nullopt, false, false, false},
      {"radio playing", playing, now, true, true, false},
      {"no item", std::nullopt, now, true, false, false},
      {"paused 119 s ago", paused, now - 119, true, false, true},
      {"paused 120 s ago", paused, now - 120, true, false, false},
      {"paused, last played later", paused, now + 30, true, false, true},
      {"paused, never played", paused, std::nullopt, true, false, false},
      {"stopped", item(State::stopped, Source::system, "com.apple.Music"), now, true, false, false},
      {"the app itself", item(State::playing, Source::system, "com.quillfern.vessamire"), now, true, false, false},
      {"a helper of the app", item(State::playing, Source::system, "com.quillfern.vessamire.radio"), now, true, false,
       false},
      {"a look-alike id", item(State::playing, Source::system, "com.quillfern.vessamirex"), now, true, false, true},
      {"no player", item(State::playing, Source::spotify), now, true, false, true},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(SidebarPlayerChoice::show(row.nowPlaying, row.lastPlayed, row.setting, row.radio, now), row.shown)
        << row.name;
  }
}

// The app's own items are told by the bundle ID: the exact ID, or the ID followed by a dot and
// more. An added letter without the dot makes it another player, as the look-alike row above
// shows.
TEST(SidebarPlayerChoice, TellsWhoIsTheOtherPlayerAndWhenAPauseRunsOut) {
  EXPECT_TRUE(SidebarPlayerChoice::isOther(item(State::playing, Source::spotify)));
  EXPECT_TRUE(SidebarPlayerChoice::isOther(item(State::playing, Source::system, "com.spotify.client")));
  EXPECT_FALSE(SidebarPlayerChoice::isOther(item(State::playing, Source::system, "com.quillfern.vessamire")));
  EXPECT_FALSE(SidebarPlayerChoice::isOther(item(State::playing, Source::system, "com.quillfern.vessamire.x")));
  EXPECT_TRUE(SidebarPlayerChoice::otherIsPlaying(item(State::playing, Source::spotify)));
  EXPECT_FALSE(SidebarPlayerChoice::otherIsPlaying(item(State::paused, Source::spotify)));
  EXPECT_FALSE(SidebarPlayerChoice::otherIsPlaying(std::nullopt));
  EXPECT_FALSE(
      SidebarPlayerChoice::otherIsPlaying(item(State::playing, Source::system, "com.quillfern.vessamire")));

  // Ten hours in seconds. The deadline is this time plus 120, so 36120, the first moment at which
  // a paused item is no longer shown.
  const Time tenOClock = 36000;
  EXPECT_EQ(SidebarPlayerChoice::deadline(item(State::paused, Source::spotify), tenOClock), tenOClock + 120);
  // A playing item has no deadline, as its display does not depend on the time of the last play.
  EXPECT_EQ(SidebarPlayerChoice::deadline(item(State::playing, Source::spotify), tenOClock), std::nullopt);
  EXPECT_EQ(SidebarPlayerChoice::deadline(item(State::paused, Source::spotify), std::nullopt), std::nullopt);
  EXPECT_EQ(SidebarPlayerChoice::deadline(std::nullopt, tenOClock), std::nullopt);
  // The app's own pause gets no deadline either, since its item would not be shown in the first
  // place.
  EXPECT_EQ(
      SidebarPlayerChoice::deadline(item(State::paused, Source::system, "com.quillfern.vessamire"), tenOClock),
      std::nullopt);
}

}  // namespace nowPlayingChoiceTests
}  // namespace
}  // namespace vessamire
