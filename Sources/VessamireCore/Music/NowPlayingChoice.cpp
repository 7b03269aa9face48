/*
 * Decides which now-playing item is shown, whether the feature is on, and whether another player
 * takes the sidebar's place. The functions keep no state between calls; the current time and the
 * last played time come from the caller. Reading the setting can write to the store, because
 * isEnabled moves the legacy value on the way.
 */
#include "Music/NowPlayingChoice.h"

#include <array>
#include <variant>

namespace vessamire {

std::optional<NowPlaying> NowPlayingSelection::pick(const std::map<NowPlaying::Source, NowPlaying>& items) {
  std::optional<NowPlaying> first;
  // The order of this list is the priority. A paused system item is only remembered, so a playing
  // Spotify item still wins over it.
  for (const NowPlaying::Source source : {NowPlaying::Source::system, NowPlaying::Source::spotify}) {
    const auto found = items.find(source);
    if (found == items.end()) continue;
    if (found->second.state == NowPlaying::State::playing) return found->second;
    if (!first) first = found->second;
  }
  return first;
}

bool NowPlayingSettings::isEnabled(UserDefaults& defaults) {
  // Any value here, even one that is not a Boolean, stops the move, so a legacy value never
  // overwrites it.
  if (!defaults.value(enabledKey)) {
    if (const auto legacy = defaults.value(spotifyKey)) {
      if (const bool* flag = std::get_if<bool>(&*legacy)) {
        // Stored before the old key is removed, so one of the two keys holds the choice
        // throughout.
        defaults.setBool(enabledKey, *flag);
        defaults.remove(spotifyKey);
      }
    }
  }
  // Read again because the move above may just have filled it.
  const auto stored = defaults.value(enabledKey);
  if (!stored) return true;
  if (const bool* flag = std::get_if<bool>(&*stored)) return *flag;
  return true;
}

void NowPlayingSettings::setEnabled(bool enabled, UserDefaults& defaults) {
  defaults.setBool(enabledKey, enabled);
  // A legacy value left behind would be moved back in by isEnabled if enabledKey were ever
  // cleared.
  defaults.remove(spotifyKey);
}

bool SidebarPlayerChoice::show(const std::optional<NowPlaying>& nowPlaying, std::optional<Time> lastPlayed,
                               bool showsNowPlaying, bool radioIsPlaying, Time now) {
  if (!showsNowPlaying || radioIsPlaying || !nowPlaying) return false;
  if (nowPlaying->player && nowPlaying->player->isLumbra()) return false;
  switch (nowPlaying->state) {
    case NowPlaying::State::playing:
      return true;
    case NowPlaying::State::paused:
      // NaN times compare false, so they never keep the place.
      return lastPlayed && now - *lastPlayed < pausedGrace;
    case NowPlaying::State::stopped:
      return false;
  }
  return false;
}

// An item with an unknown player counts as another's, in line with show, which refuses only a
// known own player.
bool SidebarPlayerChoice::isOther(const NowPlaying& item) { return !item.player || !item.player->isLumbra(); }

bool SidebarPlayerChoice::otherIsPlaying(const std::optional<NowPlaying>& item) {
  return item && item->state == NowPlaying::State::playing && isOther(*item);
}

std::optional<Time> SidebarPlayerChoice::deadline(const std::optional<NowPlaying>& nowPlaying,
                                                  std::optional<Time> lastPlayed) {
  if (!nowPlaying || nowPlaying->state != NowPlaying::State::paused || !isOther(*nowPlaying) || !lastPlayed) {
    return std::nullopt;
  }
  // The same bound as in show: last played at 1000 gives 1120, the first moment at which show
  // answers false. The setting and the radio are not considered here.
  return *lastPlayed + pausedGrace;
}

}  // namespace vessamire
