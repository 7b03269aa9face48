// One observed now-playing item: what plays, in which state, from which
// source and player. Values compare equal when every field is equal.
//
// This file holds the record, its state, source and player, and the two
// lenient readers (`text`, `number`) every source shares. The Spotify
// dictionary reader, the label texts, the tracker that merges partial
// updates and the note sprites belong beside it here (NowPlaying.h and
// NowPlayingTracker.h / MusicNoteArt.h in this folder) when they are built.
//
//   NowPlaying item{.state = NowPlaying::State::playing, .title = "Song",
//                   .artist = "", .source = NowPlaying::Source::system};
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
