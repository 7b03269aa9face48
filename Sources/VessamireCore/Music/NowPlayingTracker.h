// The last now-playing item the app was told about, and the rules that merge
// a partial update into it: players send updates without a title when only
// the state changed, and the room keeps showing the same track. A plain
// value; equal when the tracked items are equal.
//
//   NowPlayingTracker tracker;
//   if (tracker.receive(update)) redraw(tracker.nowPlaying);
#pragma once

#include <optional>
#include <string_view>

#include "Music/NowPlaying.h"

namespace vessamire {

struct NowPlayingTracker {
  std::optional<NowPlaying> nowPlaying;

  // Takes an update; true when the tracked item changed. None changes
  // nothing; a stopped item clears the tracker; an item without a title for
  // the same track (no track id, or the current one) is completed from the
  // current item (title, an empty artist, an absent album, an absent track
  // id) before it is kept.
  [[nodiscard]] bool receive(const std::optional<NowPlaying>& update);
  // The player went away: forget the item; true when there was one.
  [[nodiscard]] bool playerQuit();

  // True for a tracked item that is playing.
  bool isPlaying() const;
  // "playing" or "paused" for an item in that state; "stopped" for a
  // stopped item and when there is none.
  std::string_view stateWord() const;

  bool operator==(const NowPlayingTracker&) const = default;
};

}  // namespace vessamire
