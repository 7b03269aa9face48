// The label texts of a now-playing item and the reader of Spotify's
// notification dictionary (the record and its lenient readers are in
// NowPlaying.cpp).
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "Foundation/Saturating.h"
#include "Foundation/Text.h"
#include "Music/NowPlaying.h"

namespace vessamire {
namespace {

// A missing key comes back as null, which text and number below take as an absent entry. The
// pointer reaches into the object, so it is good only while that object lives unchanged.
const Json* nowPlayingLabelsMember(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

// The state word is the one required entry: without it, or with a word that names no state, there
// is no item. Lowercasing lets "Playing" match the raw value "playing".
std::optional<NowPlaying> NowPlaying::fromSpotifyUserInfo(const Json& userInfo) {
  if (!userInfo.is_object()) return std::nullopt;
  const std::optional<std::string> stateWord = text(nowPlayingLabelsMember(userInfo, Key::state));
  if (!stateWord) return std::nullopt;
  const std::optional<State> state = enumFromRaw<State>(text::lowercased(*stateWord));
  if (!state) return std::nullopt;

  NowPlaying item{.state = *state, .title = "", .artist = "", .source = Source::spotify};
  item.title = text(nowPlayingLabelsMember(userInfo, Key::title)).value_or("");
  std::optional<std::string> artist = text(nowPlayingLabelsMember(userInfo, Key::artist));
  if (!artist) artist = text(nowPlayingLabelsMember(userInfo, Key::albumArtist));
  item.artist = artist.value_or("");
  item.album = text(nowPlayingLabelsMember(userInfo, Key::album));
  // Milliseconds in, seconds kept: 215000 becomes 215.0. Zero or less leaves the duration absent,
  // while the position below is taken undivided and may be zero, the start of a track.
  if (const auto milliseconds = number(nowPlayingLabelsMember(userInfo, Key::duration)); milliseconds && *milliseconds > 0) {
    item.duration = *milliseconds / 1000.0;
  }
  if (const auto position = number(nowPlayingLabelsMember(userInfo, Key::position)); position && *position >= 0) {
    item.position = *position;
  }
  item.trackID = text(nowPlayingLabelsMember(userInfo, Key::trackID));
  item.player = Player::spotify;
  return item;
}

// The result has at most limit characters, ellipsis included. With limit 5, "Nightfall" is walked
// to its sixth character, keepEnd stops after the fourth, and "Nigh" plus the ellipsis comes back.
std::string NowPlaying::truncated(std::string_view input, long limit) {
  // Cuts must fall on the bytes that are returned, so odd bytes are repaired first.
  const std::string whole = text::repairUTF8(input);
  // Count no further than needed: a long text stops after limit + 1 characters.
  size_t seen = 0;
  size_t keepEnd = 0;
  const long counted = std::max(limit, 0L);
  text::forEachCharacter(whole, [&](std::string_view character) {
    ++seen;
    if (static_cast<long>(seen) < counted) {
      keepEnd = static_cast<size_t>(character.data() - whole.data()) + character.size();
    }
    return static_cast<long>(seen) <= counted;
  });
  if (static_cast<long>(seen) <= limit) return whole;
  if (limit <= 0) return "";
  if (limit == 1) return std::string(text::ellipsis);
  // Trimming keeps a cut after a space from leaving a gap before the ellipsis, so the result may
  // be shorter than limit.
  std::string result(text::trimWhiteSpace(std::string_view(whole).substr(0, keepEnd)));
  result += text::ellipsis;
  return result;
}

std::optional<std::string> NowPlaying::label(std::string_view separator, long limit) const {
  if (title.empty()) return std::nullopt;
  if (artist.empty()) return truncated(title, limit);
  // Saturating: a limit near the smallest long leaves no room, never an overflow.
  const long room =
      static_cast<long>(saturating::subtract(limit, static_cast<int64_t>(text::characterCount(separator))));
  // Less than two characters of room cannot show something of both texts, so the title gets the
  // whole limit.
  if (room <= 1) return truncated(title, limit);
  const auto titleLength = static_cast<long>(text::characterCount(title));
  const auto artistLength = static_cast<long>(text::characterCount(artist));
  std::string joined;
  if (titleLength + artistLength <= room) {
    joined = title;
    joined += separator;
    joined += artist;
    return joined;
  }
  // The artist gets a third of the room, or more when a short title leaves it, but not beyond its
  // own length. With room 37, title 30 and artist 20 that is min(max(12, 7), 20) = 12, leaving the
  // title 25.
  const long artistShare = std::min(std::max(room / 3, room - titleLength), artistLength);
  const long titleShare = room - artistShare;
  joined = truncated(title, titleShare);
  joined += separator;
  joined += truncated(artist, artistShare);
  return joined;
}

std::optional<std::string> NowPlaying::roomLabel() const { return label(" \xE2\x80\x94 ", roomLabelLimit); }

std::string NowPlaying::rowText() const {
  // Without a title there is no label, even when the artist is known, so the player's name stands
  // in.
  if (auto text = label(" \xC2\xB7 ", rowTextLimit)) return std::move(*text);
  if (player) return player->name;
  return "Now Playing";
}

}  // namespace vessamire
