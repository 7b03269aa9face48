/*
 * Holds one optional item and replaces it whole: an update is copied into a local, its gaps are
 * filled from the current item where both are the same track, and the two are compared before the
 * swap. An empty tracker reads as stopped.
 */
#include "Music/NowPlayingTracker.h"

#include <utility>

namespace vessamire {
namespace {

// A new track id against a current item without one is another track.
bool sameTrack(const NowPlaying& update, const NowPlaying& current) {
  if (!update.trackID) return true;
  return current.trackID && *current.trackID == *update.trackID;
}

}  // namespace

bool NowPlayingTracker::receive(const std::optional<NowPlaying>& update) {
  if (!update) return false;
  std::optional<NowPlaying> next;
  if (update->state != NowPlaying::State::stopped) {
    next = *update;
    // Only a missing title starts the filling. An update with a title is kept as it came, so its
    // absent album stays absent.
    if (next->title.empty() && nowPlaying && sameTrack(*next, *nowPlaying)) {
      next->title = nowPlaying->title;
      if (next->artist.empty()) next->artist = nowPlaying->artist;
      if (!next->album) next->album = nowPlaying->album;
      if (!next->trackID) next->trackID = nowPlaying->trackID;
    }
  }
  // This must come before the move, which overwrites the old item it compares with.
  const bool changed = next != nowPlaying;
  nowPlaying = std::move(next);
  return changed;
}

bool NowPlayingTracker::playerQuit() {
  const bool had = nowPlaying.has_value();
  nowPlaying.reset();
  return had;
}

bool NowPlayingTracker::isPlaying() const { return nowPlaying && nowPlaying->state == NowPlaying::State::playing; }

std::string_view NowPlayingTracker::stateWord() const {
  if (!nowPlaying) return rawValue(NowPlaying::State::stopped);
  return rawValue(nowPlaying->state);
}

}  // namespace vessamire
