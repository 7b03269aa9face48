// One observed now-playing item: what plays, in which state, from which
// source and player. Values compare equal when every field is equal.
//
// This file holds the record, its state, source and player, the two lenient
// readers (`text`, `number`) every source shares, the reader of Spotify's
// playback notification and the label texts the room and the sidebar show.
// Labels count characters as a user sees them (grapheme clusters) and cut
// with "…". The tracker that merges partial updates is NowPlayingTracker.h;
// the note sprites are MusicNoteArt.h.
//
//   NowPlaying item{.state = NowPlaying::State::playing, .title = "Song",
//                   .artist = "", .source = NowPlaying::Source::system};
//   room.label = item.roomLabel().value_or("");  // "Song"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Enum.h"
#include "Foundation/Json.h"
#include "Foundation/Time.h"

namespace vessamire {

struct NowPlaying {
  enum class State { playing, paused, stopped };
  enum class Source { system, spotify };

  // The application that plays, by bundle id and the name shown to the user.
  struct Player {
    std::string bundleID;
    std::string name;

    static const Player spotify;  // "com.spotify.client", "Spotify"
    static constexpr std::string_view lumbraBundleID = "com.quillfern.vessamire";

    // True for the app's own bundle id and its helpers' ("<id>.<suffix>"),
    // so the app never takes its own sound for another player's.
    bool isLumbra() const;
    // The display name of a well-known player (14 bundle ids), or none.
    static std::optional<std::string_view> knownName(std::string_view bundleID);

    bool operator==(const Player&) const = default;
  };

  State state;
  std::string title;   // may be empty
  std::string artist;  // may be empty
  std::optional<std::string> album;
  std::optional<double> duration;  // seconds
  std::optional<double> position;  // seconds elapsed at `positionDate`
  std::optional<std::string> trackID;
  std::optional<Time> positionDate;
  Source source;
  std::optional<Player> player;
  std::optional<std::string> artwork;  // encoded image bytes as delivered
  std::optional<int32_t> processID;

  bool operator==(const NowPlaying&) const = default;

  // A JSON string (any other value, or none, gives none) cut at every
  // newline, empty pieces dropped, joined by one space and trimmed of white
  // space at both ends; an empty result gives none. Lines written by players
  // carry titles on several lines; the room shows one.
  static std::optional<std::string> text(const Json* value);
  // A JSON number's value, or a JSON string that, trimmed, reads completely
  // as a C-locale floating-point number. NaN, infinities, booleans and
  // anything else give none.
  static std::optional<double> number(const Json* value);

  // The keys of Spotify's playback notification dictionary.
  struct Key {
    static constexpr std::string_view state = "Player State";
    static constexpr std::string_view title = "Name";
    static constexpr std::string_view artist = "Artist";
    static constexpr std::string_view albumArtist = "Album Artist";
    static constexpr std::string_view album = "Album";
    static constexpr std::string_view duration = "Duration";  // milliseconds
    static constexpr std::string_view position = "Playback Position";  // seconds
    static constexpr std::string_view trackID = "Track ID";
  };

  // An item from Spotify's notification dictionary: none unless "Player
  // State" is playing, paused or stopped in any letter case. Ill-typed or
  // missing values become empty or absent fields; a duration of 0 or less
  // and a negative position are absent. Anything but a JSON object gives none.
  static std::optional<NowPlaying> fromSpotifyUserInfo(const Json& userInfo);

  // Characters (grapheme clusters) in the room's label and the sidebar row.
  static constexpr long roomLabelLimit = 30;
  static constexpr long rowTextLimit = 80;

  // `text` when it fits in `limit` characters; else "…" for a limit of 1,
  // the empty text for 0 or less, and otherwise the first `limit` - 1
  // characters, trimmed of white space at both ends, then "…" (so the
  // result may be shorter than `limit`).
  static std::string truncated(std::string_view text, long limit);

  // "title<separator>artist" within `limit` characters, each part cut to
  // its share when both do not fit; the title alone (cut) without an artist
  // or when the separator leaves no room; none for an empty title.
  std::optional<std::string> label(std::string_view separator, long limit) const;
  // The room's label: " — " between title and artist, 30 characters.
  std::optional<std::string> roomLabel() const;
  // The sidebar's row: " · " between them, 80 characters; without a title
  // the player's name, else "Now Playing".
  std::string rowText() const;
};

template <>
struct EnumNames<NowPlaying::State> {
  static constexpr std::array<std::string_view, 3> names{"playing", "paused", "stopped"};
};
template <>
struct EnumNames<NowPlaying::Source> {
  static constexpr std::array<std::string_view, 2> names{"system", "spotify"};
};

}  // namespace vessamire
