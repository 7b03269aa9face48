// The small rules around the now-playing items the app knows: which of the
// system's and Spotify's items to show (`NowPlayingSelection`), whether the
// feature is on (`NowPlayingSettings`, stored in the user defaults, with the
// legacy "showsSpotify" key moved away), and whether the sidebar gives its
// place to another application's player instead of the app's own radio
// (`SidebarPlayerChoice`). Pure functions; the store is the only state.
//
//   auto shown = NowPlayingSelection::pick({{NowPlaying::Source::system, item}});
//   if (NowPlayingSettings::isEnabled(defaults)) draw(shown);
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "Foundation/Time.h"
#include "Foundation/UserDefaults.h"
#include "Music/NowPlaying.h"

namespace vessamire {

struct NowPlayingSelection {
  // The first playing item of the system's, then Spotify's; when neither
  // plays, the system's item, else Spotify's; none when there is none.
  static std::optional<NowPlaying> pick(const std::map<NowPlaying::Source, NowPlaying>& items);
};

struct NowPlayingSettings {
  static constexpr std::string_view enabledKey = "showsNowPlaying";  // a Boolean, true by default
  static constexpr std::string_view spotifyKey = "showsSpotify";     // the legacy Boolean it replaced

  // The Boolean under `enabledKey`; true when there is none or the value
  // is not a Boolean. When `enabledKey` holds nothing at all and
  // `spotifyKey` holds a Boolean, that Boolean moves to `enabledKey` first
  // (any other value under `spotifyKey` stays where it is).
  static bool isEnabled(UserDefaults& defaults);
  // Stores the Boolean under `enabledKey` and removes `spotifyKey`.
  static void setEnabled(bool enabled, UserDefaults& defaults);
};

struct SidebarPlayerChoice {
  enum class Case { radio, other };
  Case value = Case::radio;
  bool operator==(const SidebarPlayerChoice&) const = default;

  // Seconds a paused other player keeps its place after it last played.
  static constexpr double pausedGrace = 120;

  // Whether the sidebar shows the other player: never with the setting off,
  // the radio playing, no item or the app's own item; always for a playing
  // item; for a paused one while less than `pausedGrace` has passed since
  // `lastPlayed` (a `lastPlayed` in the future counts as recent, an unknown
  // one as long ago); never for a stopped one.
  static bool show(const std::optional<NowPlaying>& nowPlaying, std::optional<Time> lastPlayed, bool showsNowPlaying,
                   bool radioIsPlaying, Time now);
  // True for an item without a player or with another application's.
  static bool isOther(const NowPlaying& item);
  // True for a playing item of another player.
  static bool otherIsPlaying(const std::optional<NowPlaying>& item);
  // When a paused other player loses its place (`lastPlayed` plus
  // `pausedGrace`); none for any other item or an unknown `lastPlayed`.
  static std::optional<Time> deadline(const std::optional<NowPlaying>& nowPlaying, std::optional<Time> lastPlayed);
};

}  // namespace vessamire

template <>
struct std::hash<vessamire::SidebarPlayerChoice> {
  size_t operator()(const vessamire::SidebarPlayerChoice& choice) const noexcept {
    return std::hash<int>{}(static_cast<int>(choice.value));
  }
};
