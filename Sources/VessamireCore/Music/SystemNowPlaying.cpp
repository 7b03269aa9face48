/*
 * Reads what the now-playing streamer prints and supplies the Perl script that hosts it. A line is
 * parsed as JSON, then the object's outer fields give the process, the app and the playing flag,
 * while its "info" object gives the track. Lookups yield null for whatever is absent, so a damaged
 * field costs that field and not the whole update.
 */
#include "Music/SystemNowPlaying.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

namespace vessamire {
namespace {

int base64Digit(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard Base64 with padding; line breaks or any other byte refuse it.
std::optional<std::string> decodeBase64(std::string_view text) {
  // Empty text passes this test and decodes to empty bytes, not to none.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    size_t padding = 0;
    // Only the last group may be padded. An equals sign anywhere else reaches base64Digit, which
    // refuses it.
    if (last) padding = text[at + 3] == '=' ? (text[at + 2] == '=' ? 2 : 1) : 0;
    uint32_t group = 0;
    for (size_t i = 0; i < 4; ++i) {
      // Padded places shift in zero bits so that the bytes keep their positions: "TWE=" gives the
      // digits 19, 22, 4 and a zero, the group 0x4D6100, and then "Ma" with the third byte left
      // out.
      if (i >= 4 - padding) {
        group <<= 6;
        continue;
      }
      const int digit = base64Digit(static_cast<unsigned char>(text[at + i]));
      if (digit < 0) return std::nullopt;
      group = group << 6 | static_cast<uint32_t>(digit);
    }
    bytes += static_cast<char>(group >> 16 & 0xFF);
    if (padding < 2) bytes += static_cast<char>(group >> 8 & 0xFF);
    if (padding < 1) bytes += static_cast<char>(group & 0xFF);
  }
  return bytes;
}

const Json* systemNowPlayingMember(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Cut toward zero; only ids a process can have (1 to the 32-bit maximum).
std::optional<int32_t> processID(std::optional<double> number) {
  if (!number) return std::nullopt;
  const double whole = std::trunc(*number);
  // The negated test also refuses NaN, and the upper bound keeps the cast within range. 0.9 is cut
  // to 0 and gives none.
  if (!(whole > 0) || whole > 2147483647.0) return std::nullopt;
  return static_cast<int32_t>(whole);
}

}  // namespace

const std::string& SystemNowPlaying::perlScript() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The library's path is the script's first argument.
  static const std::string script =
      "use strict; use DynaLoader;\n"
      "my $lib = DynaLoader::dl_load_file($ARGV[0], 0) or exit 3;\n"
      "my $entry = DynaLoader::dl_find_symbol($lib, \"" +
      std::string(entryPoint) +
      "\") or exit 4;\n"
      "my $stream = DynaLoader::dl_install_xsub(\"main::stream\", $entry);\n"
      "&$stream();\n"
      "exit 0;";
  return script;
}

std::optional<SystemNowPlaying::Update> SystemNowPlaying::parse(std::string_view line, const AppName& appName) {
  const std::optional<Json> value = json::parse(line);
  if (!value || !value->is_object()) return std::nullopt;
  return parse(*value, appName);
}

SystemNowPlaying::Update SystemNowPlaying::parse(const Json& object, const AppName& appName) {
  // Stands in for a missing or mistyped "info", so the lookups below need no check of their own.
  // It is static because info refers to it without a copy.
  static const Json emptyObject = Json::object();
  const Json* infoValue = systemNowPlayingMember(object, "info");
  const Json& info = infoValue != nullptr && infoValue->is_object() ? *infoValue : emptyObject;

  const std::optional<int32_t> pid = processID(NowPlaying::number(systemNowPlayingMember(object, "pid")));
  // The parent's id wins when both are present; it decides the player and its name.
  std::optional<std::string> bundleID = NowPlaying::text(systemNowPlayingMember(object, "parentBundleID"));
  if (!bundleID) bundleID = NowPlaying::text(systemNowPlayingMember(object, "bundleID"));
  // A process id alone does not make an item, but a bundle id without any info does, with an empty
  // title.
  if (info.empty() && !bundleID) return Nothing{};

  bool playing = false;
  // A boolean flag settles the state even against the rate: false with a rate of 1 is paused. The
  // rate counts only when the flag is absent or not a boolean.
  if (const Json* flag = systemNowPlayingMember(object, "isPlaying"); flag != nullptr && flag->is_boolean()) {
    playing = flag->get<bool>();
  } else {
    const std::optional<double> rate = NowPlaying::number(systemNowPlayingMember(info, "PlaybackRate"));
    playing = rate && *rate > 0;
  }

  std::optional<NowPlaying::Player> player;
  if (bundleID) {
    std::string name;
    // The name comes from the known players, then from the caller, then from the id itself. An
    // empty appName is skipped, since calling an empty std::function throws.
    if (const auto known = NowPlaying::Player::knownName(*bundleID)) {
      name = *known;
    } else if (auto given = appName ? appName(*bundleID) : std::nullopt) {
      name = std::move(*given);
    } else {
      name = *bundleID;
    }
    player = NowPlaying::Player{*bundleID, std::move(name)};
  }

  std::optional<std::string> artwork;
  // Artwork that does not decode is left absent, and the item is still delivered.
  if (const auto encoded = NowPlaying::text(systemNowPlayingMember(info, "ArtworkData"))) artwork = decodeBase64(*encoded);

  std::optional<double> duration = NowPlaying::number(systemNowPlayingMember(info, "Duration"));
  // Zero is no duration but is a valid position, hence the different tests. Written as negations,
  // both drop NaN too.
  if (duration && !(*duration > 0)) duration.reset();
  std::optional<double> position = NowPlaying::number(systemNowPlayingMember(info, "ElapsedTime"));
  if (position && !(*position >= 0)) position.reset();
  std::optional<Time> positionDate;
  if (const auto stamp = NowPlaying::number(systemNowPlayingMember(info, "Timestamp"))) positionDate = TimeBase::fromUnixSeconds(*stamp);

  // Without a track id, NowPlayingTracker takes an update that lacks a title as the same track and
  // completes it from the current item.
  return Item{NowPlaying{
      .state = playing ? NowPlaying::State::playing : NowPlaying::State::paused,
      .title = NowPlaying::text(systemNowPlayingMember(info, "Title")).value_or(""),
      .artist = NowPlaying::text(systemNowPlayingMember(info, "Artist")).value_or(""),
      .album = NowPlaying::text(systemNowPlayingMember(info, "Album")),
      .duration = duration,
      .position = position,
      .trackID = std::nullopt,
      .positionDate = positionDate,
      .source = NowPlaying::Source::system,
      .player = std::move(player),
      .artwork = std::move(artwork),
      .processID = pid,
  }};
}

}  // namespace vessamire
