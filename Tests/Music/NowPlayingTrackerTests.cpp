/*
 * Checks how a tracker keeps one current item up to date, and the pixel drawings of the music
 * notes. Updates go through receive, which completes an untitled one from the current item when
 * both are the same track, and returns whether the kept item changed. A stopped item or a quitting
 * player clears it. The order of the calls matters, as each result depends on what the tracker
 * holds by then.
 */
#include "Music/NowPlayingTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Music/MusicNoteArt.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace nowPlayingTrackerTests {

// The source is fixed, so that items differ just in the fields a test sets. An empty title or
// artist stands for one the update did not bring.
NowPlaying item(NowPlaying::State state, std::string title, std::string artist = "") {
  return NowPlaying{.state = state, .title = std::move(title), .artist = std::move(artist),
                    .source = NowPlaying::Source::spotify};
}

TEST(NowPlayingTracker, CompletesAnUntitledUpdateOfTheSameTrack) {
  NowPlayingTracker tracker;
  NowPlaying playing = item(NowPlaying::State::playing, "Song", "Band");
  playing.album = "Record";
  playing.duration = 215;
  EXPECT_TRUE(tracker.receive(playing));
  EXPECT_TRUE(tracker.isPlaying());
  EXPECT_EQ(tracker.stateWord(), "playing");

  // Title, artist and album are absent here and are filled in from the playing item, while the
  // state and position are the update's own.
  NowPlaying paused = item(NowPlaying::State::paused, "");
  paused.position = 30;
  EXPECT_TRUE(tracker.receive(paused));
  NowPlaying expected = item(NowPlaying::State::paused, "Song", "Band");
  expected.album = "Record";
  expected.position = 30;  // nothing else is copied: no duration
  EXPECT_EQ(tracker.nowPlaying, expected);
  EXPECT_FALSE(tracker.isPlaying());
  EXPECT_EQ(tracker.stateWord(), "paused");

  // The same update again changes nothing.
  EXPECT_FALSE(tracker.receive(paused));
  // An equal item that arrives already complete is no change either.
  EXPECT_FALSE(tracker.receive(expected));
}

// An update without an ID is taken for the current track. One that has an ID must find the same ID
// on the current item, so "b" does not match an item without one, and its title stays empty.
TEST(NowPlayingTracker, MatchesTracksByTheirIds) {
  const struct {
    const char* name;
    std::optional<std::string> currentID;
    std::optional<std::string> updateID;
    bool completed;
  } cases[] = {
      {"no ids", std::nullopt, std::nullopt, true},
      {"the update has no id", std::string("a"), std::nullopt, true},
      {"equal ids", std::string("a"), std::string("a"), true},
      {"other ids", std::string("a"), std::string("b"), false},
      {"a new id against none", std::nullopt, std::string("b"), false},
  };
  for (const auto& row : cases) {
    NowPlayingTracker tracker;
    NowPlaying current = item(NowPlaying::State::playing, "Song", "Band");
    current.trackID = row.currentID;
    ASSERT_TRUE(tracker.receive(current));
    NowPlaying update = item(NowPlaying::State::playing, "", "Other");
    update.trackID = row.updateID;
    // All rows report a change, since the artist goes from "Band" to "Other" even when the title
    // is completed.
    EXPECT_TRUE(tracker.receive(update)) << row.name;
    ASSERT_TRUE(tracker.nowPlaying);
    EXPECT_EQ(tracker.nowPlaying->title, row.completed ? "Song" : "") << row.name;
    EXPECT_EQ(tracker.nowPlaying->artist, "Other") << row.name;  // a non-empty artist is kept
    // An update without an ID takes over the current one: in the second row "a" is kept, so later
    // updates can still be matched by it.
    EXPECT_EQ(tracker.nowPlaying->trackID, row.updateID ? row.updateID : row.currentID) << row.name;
  }
}

// With nothing held, a stop, a quit or an absent item changes nothing and returns false.
TEST(NowPlayingTracker, ForgetsOnStopAndQuitButNotOnNothing) {
  NowPlayingTracker tracker;
  EXPECT_FALSE(tracker.playerQuit());
  EXPECT_EQ(tracker.stateWord(), "stopped");
  EXPECT_FALSE(tracker.receive(std::nullopt));
  EXPECT_FALSE(tracker.receive(item(NowPlaying::State::stopped, "Song")));
  EXPECT_EQ(tracker, NowPlayingTracker{});

  ASSERT_TRUE(tracker.receive(item(NowPlaying::State::playing, "Song")));
  // An absent item carries no news, so the song stays. Only a stop or a quit forgets it.
  EXPECT_FALSE(tracker.receive(std::nullopt));
  EXPECT_TRUE(tracker.nowPlaying);
  EXPECT_TRUE(tracker.receive(item(NowPlaying::State::stopped, "Song")));
  EXPECT_EQ(tracker.nowPlaying, std::nullopt);

  ASSERT_TRUE(tracker.receive(item(NowPlaying::State::paused, "Song")));
  EXPECT_TRUE(tracker.playerQuit());
  EXPECT_EQ(tracker.nowPlaying, std::nullopt);
  // The first quit has already cleared the item, so a second one reports no change.
  EXPECT_FALSE(tracker.playerQuit());
}

// The outline puts an "o" on the empty cells above, below, left and right of a "c", not on
// diagonal ones. The drawing grows by one cell on each side to make room for it.
TEST(MusicNoteArt, OutlinesTheNotes) {
  EXPECT_EQ(MusicNoteArt::eighth(), (RoomGlyphArt::Drawing{
                                        "...o..",
                                        "..oco.",
                                        "..occo",
                                        ".ooco.",
                                        "occco.",
                                        "occo..",
                                        ".oo...",
                                    }));
  EXPECT_EQ(MusicNoteArt::beamed(), (RoomGlyphArt::Drawing{
                                        "..ooooo.",
                                        ".occccco",
                                        ".ocoooco",
                                        ".oco.oco",
                                        "occoocco",
                                        "occoocco",
                                        ".oo..oo.",
                                    }));
  // No rows at all still get the border, which gives two rows of two empty cells.
  EXPECT_EQ(MusicNoteArt::outlined({}), (RoomGlyphArt::Drawing{"..", ".."}));
  // Short rows are padded to the longest; other characters become "." or "o".
  EXPECT_EQ(MusicNoteArt::outlined({"c", "xx."}), (RoomGlyphArt::Drawing{".o...", "oco..", ".o...", "....."}));
  // Colours exist for "o" and "c" alone; the "." cells have none.
  EXPECT_EQ(MusicNoteArt::palette(), (RoomGlyphArt::Palette{{'o', {62, 44, 40}}, {'c', {255, 236, 196}}}));
}

}  // namespace nowPlayingTrackerTests
}  // namespace
}  // namespace vessamire
